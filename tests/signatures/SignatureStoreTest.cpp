/*
 * Checks how the signature list is kept in the preferences under savedSignatures and how a
 * record's image path becomes a file. Lists are saved, reopened through a second store on the same
 * file, and compared both as records and as raw JSON. Damaged data is put in by hand and has to
 * read as an empty list. The last test places a file outside Documents and checks that the paths
 * tried neither open nor remove it.
 */
#include "SignatureFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class SignatureStoreTest : public SignatureTest {};

TEST_F(SignatureStoreTest, ListRoundTripsInOrderAsCompactJsonWithDatesFrom2001) {
    // Covers a repeated name, a blank one, non-ASCII text, a fraction of a second and a date
    // before 2001.
    const QList<SignatureModel> list{
        {QStringLiteral("Ana"), QStringLiteral("A.png"), at(100)},
        {QStringLiteral("  "), QStringLiteral("B.png"), at(800000000).addMSecs(250)},
        {QStringLiteral("Ana"), QStringLiteral("C.png"), at(-5)},
        {QStringLiteral("Zoë ✍️"), QStringLiteral("D.png"), at(0)},
    };
    saveSignatures(list, preferences.get());
    // The second store reads the file, so the first has to be written out before it is opened.
    ASSERT_TRUE(preferences->flush());

    Preferences reopened(preferences->filePath());
    EXPECT_EQ(loadSignatures(&reopened), list);

    const QByteArray json = *reopened.dataValue(QStringLiteral("savedSignatures"));
    EXPECT_FALSE(json.contains('\n')) << json.toStdString();
    EXPECT_FALSE(json.contains(": ")) << json.toStdString();
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(array.size(), 4);
    // Dates are stored as seconds since 2001 with a fraction: 800000000 s plus 250 ms gives
    // 800000000.25, which a double holds exactly.
    EXPECT_EQ(array.at(1).toObject().value(QStringLiteral("date")).toDouble(), 800000000.25);
    EXPECT_EQ(array.at(0).toObject().value(QStringLiteral("imagePath")).toString(),
              QStringLiteral("A.png"));
}

TEST_F(SignatureStoreTest, StoredDataReadsAsTheListOrAsEmpty) {
    struct Case {
        const char* what;
        // No value leaves the key unset, which is a different case from a stored value that cannot
        // be read.
        std::optional<QByteArray> stored;
        int expectedCount;
    };
    // One bad record empties the whole list: the case with two objects, one without a date,
    // expects 0 and not 1.
    const Case cases[] = {
        {"missing key", std::nullopt, 0},
        {"empty array", QByteArray("[]"), 0},
        {"older list, keys in another order, an extra key",
         QByteArray(R"([{"date":1.5,"imagePath":"X.png","name":"a","extra":true},)"
                    R"({"imagePath":"Y.png","name":"b","date":7}])"),
         2},
        {"one object misses its date",
         QByteArray(
             R"([{"name":"a","imagePath":"X.png","date":1},{"name":"b","imagePath":"Y.png"}])"),
         0},
        {"date as text", QByteArray(R"([{"name":"a","imagePath":"X.png","date":"1"}])"), 0},
        {"name as number", QByteArray(R"([{"name":5,"imagePath":"X.png","date":1}])"), 0},
        {"not JSON", QByteArray("\x89PNG garbage"), 0},
        {"an object, not a list", QByteArray(R"({"name":"a","imagePath":"X.png","date":1})"), 0},
        {"truncated", QByteArray(R"([{"name":"a","imagePath":"X.png","date":1})"), 0},
    };
    for (const Case& c : cases) {
        // The case's index is added to the file name (case.json0, case.json1), so no case reads
        // what another stored.
        Preferences store(home.filePath(QStringLiteral("case.json")) + QString::number(&c - cases));
        if (c.stored)
            store.setData(QStringLiteral("savedSignatures"), *c.stored);
        EXPECT_EQ(loadSignatures(&store).size(), c.expectedCount) << c.what;
    }
    Preferences store(home.filePath(QStringLiteral("older.json")));
    // Taken by position, so the older list has to stay third in the table. Its date of 1.5 must
    // read as one second and 500 ms.
    store.setData(QStringLiteral("savedSignatures"), cases[2].stored.value());
    const QList<SignatureModel> older = loadSignatures(&store);
    ASSERT_EQ(older.size(), 2);
    EXPECT_EQ(older[0].name, QStringLiteral("a"));
    EXPECT_EQ(older[0].date, at(1).addMSecs(500));
    EXPECT_EQ(older[1].imagePath, QStringLiteral("Y.png"));
}

TEST_F(SignatureStoreTest, OnlyBareFileNamesInsideDocumentsAreOpened) {
    const QByteArray outside = "keep me";
    QFile victim(home.filePath(QStringLiteral("victim.png")));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write(outside);
    victim.close();
    writePicture(QStringLiteral("good.png"));

    struct Case {
        QString imagePath;
        bool opens;
    };
    const Case cases[] = {
        {QStringLiteral("good.png"), true},
        {QStringLiteral("../victim.png"), false},
        {home.filePath(QStringLiteral("victim.png")), false},
        {QStringLiteral(".."), false},
        {QStringLiteral(""), false},
        {QStringLiteral("sub\\..\\victim.png"), false},
    };
    for (const Case& c : cases) {
        const SignatureModel record{QStringLiteral("x"), c.imagePath, at(0)};
        EXPECT_EQ(SignatureFiles::imageFile(record).has_value(), c.opens)
            << c.imagePath.toStdString();
        EXPECT_EQ(SignatureFiles::loadImage(record).has_value(), c.opens)
            << c.imagePath.toStdString();
    }
    // Runs over the refused paths alone; good.png would really be removed.
    for (const Case& c : cases)
        if (!c.opens)
            EXPECT_FALSE(SignatureFiles::removeImage({QStringLiteral("x"), c.imagePath, at(0)}));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), outside);
}

} // namespace
