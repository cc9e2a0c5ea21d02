/*
 * Runs the shared TemplateManager against a fixture bundle and compares its answers, and mostly
 * its exact console lines, with tables of expected results. The manager finds files through the
 * main root of ResourceBundle, which is shared state: the fixture class sets it before a test and
 * resets it afterwards, and tests that need other files point it elsewhere in between. Expected
 * lines pass through expand, which fills in paths and sizes, and LogCapture collects the real
 * ones. The tests go from template files to PNG and GIF lookups, then to unreadable and oversized
 * pictures, concurrent use and the generated pack.
 */
#include "templates/TemplateManager.h"

#include "QtPrinters.h"

#include "platform/ResourceBundle.h"
#include "support/LogCapture.h"
#include "support/OversizedPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

// Has no trailing slash, so whoever appends a file name adds the separator.
const QString kBundle = QStringLiteral(VELUNOR_TEST_FIXTURES "/bundle");

// If the file cannot be opened the test is marked as failed but goes on with empty bytes, because
// a function with a return value cannot use ASSERT.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Expected console lines name fixture files: "%root" is the bundle folder,
// "%url" its file URL, "%size:<file>" the byte count of a bundle file.
QStringList expand(const QStringList& lines) {
    QStringList out;
    for (QString line : lines) {
        static const QString sizeTag = QStringLiteral("%size:");
        // The size tag has to come last in a line, as all text after it is taken as the file name.
        // "size: %size:rain.gif" keeps "size: " and gets the byte count of rain.gif in place of
        // the rest.
        if (const qsizetype at = line.indexOf(sizeTag); at >= 0) {
            const QString file = line.mid(at + sizeTag.size());
            line = line.left(at) +
                   QString::number(fileBytes(kBundle + QLatin1Char('/') + file).size());
        }
        // A file URL and a plain path are logged by different steps, so they need separate tags:
        // the top-level hit of the result screen lookup prints a URL, the other located files a
        // path.
        line.replace(QStringLiteral("%url"), QUrl::fromLocalFile(kBundle).toString());
        line.replace(QStringLiteral("%root"), kBundle);
        out << line;
    }
    return out;
}

// The manager is one instance for the whole process, so the tests steer it through the bundle root
// and do not build their own. Resetting the root in TearDown keeps a temporary folder chosen by
// one test from reaching the next.
class TemplateStore : public ::testing::Test {
protected:
    void SetUp() override { ResourceBundle::setMainRoot(kBundle); }
    void TearDown() override { ResourceBundle::setMainRoot(QString()); }
    TemplateManager& store = TemplateManager::shared();
};

TEST_F(TemplateStore, ShipsTheTemplateNumbersOfBothSeriesInOrder) {
    const auto& ids = store.allTemplateIDs;
    ASSERT_EQ(ids.size(), 716u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Equal neighbours are enough to look for, because in a sorted list duplicates stand side by
    // side. Together the two checks mean the numbers strictly rise.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

    // The first series is 100001..100687 less these gaps; the second has none.
    std::set<qint64> gaps{100017, 100018, 100033, 100040, 100066, 100098, 100099, 100101,
                          100102, 100145, 100146, 100147, 100162, 100164, 100173, 100174,
                          100176, 100182, 100183, 100366, 100371, 100609};
    // Ten more numbers are missing in one run, both ends included. With the 22 listed above that
    // makes 32 gaps, and 687 - 32 = 655.
    for (qint64 n = 100628; n <= 100637; ++n)
        gaps.insert(n);
    std::vector<qint64> expected;
    for (qint64 n = 100001; n <= 100687; ++n)
        if (!gaps.count(n))
            expected.push_back(n);
    // Guards the hand-written gap list itself, so a slip there is told apart from a wrong id list.
    // The 61 numbers of the second series then bring the total to 716.
    EXPECT_EQ(expected.size(), 655u);
    for (qint64 n = 200001; n <= 200061; ++n)
        expected.push_back(n);
    EXPECT_EQ(ids, expected);
}

TEST_F(TemplateStore, LoadsATemplateByItsFileNumber) {
    LogCapture log;
    const auto t = store.loadTemplate(100001);
    ASSERT_TRUE(t);
    // The manager must give exactly what the decoder makes of the same bytes, without adding or
    // changing fields.
    EXPECT_EQ(t, decodeTemplate(fileBytes(kBundle + QStringLiteral("/data100001.json"))));
    EXPECT_EQ(log.lines(),
              expand({QStringLiteral("Attempting to load JSON from: %root/data100001.json")}));

    // Without this the first load's line would still be in the capture and the comparison below
    // would see two.
    log.clear();
    // The number goes into the file name with its sign, giving data-7.json. Numbers outside
    // allTemplateIDs are looked up just the same.
    const auto negative = store.loadTemplate(-7);
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative->id, -7);
    EXPECT_EQ(log.lines(),
              expand({QStringLiteral("Attempting to load JSON from: %root/data-7.json")}));
}

TEST_F(TemplateStore, MissingAndUndecodableFilesAnswerNoneWithTheirOwnLine) {
    struct Case {
        qint64 number;
        QStringList lines;
    };
    // 100017 is one of the gaps, so no path is found and both lines end in an empty one. 100003
    // does have a file: its path is logged first, then the decoder's message with the key path,
    // after the template number.
    const Case cases[] = {
        {100017,
         {QStringLiteral("Attempting to load JSON from: "),
          QStringLiteral("Error: File not found or unable to load data at path: ")}},
        {100003,
         {QStringLiteral("Attempting to load JSON from: %root/data100003.json"),
          QStringLiteral("Error: Decoding failed for template 100003: frame.frameLeft: expected "
                         "a number, found a string")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        LogCapture log;
        EXPECT_FALSE(store.loadTemplate(c.number));
        EXPECT_EQ(log.lines(), expand(c.lines));
    }

    LogCapture log;
    EXPECT_FALSE(store.loadTemplate(100004));
    // The count is asserted first because the next check reads the second line by index.
    ASSERT_EQ(log.lines().size(), 2);
    // Compared by its start, since the remainder is the parser's own text.
    EXPECT_TRUE(log.lines()[1].startsWith(
        QStringLiteral("Error: Decoding failed for template 100004: the data is not valid JSON: ")))
        << log.lines()[1].toStdString();
}

// Carries the GIF rule through a real load, from file to isAnimated, where the decoding tests set
// the background by hand.
TEST_F(TemplateStore, AnimatedFixtureIsToldApartFromAStillOne) {
    const auto animated = store.loadTemplate(100002);
    const auto still = store.loadTemplate(100001);
    ASSERT_TRUE(animated && still);
    EXPECT_TRUE(isAnimated(*animated));
    EXPECT_FALSE(isAnimated(*still));
}

// The different pictures answered in the table have different colours, so one pixel tells which
// file was opened, even where two share a name, such as the two called broken.png.
struct PictureCase {
    QString name;
    std::optional<QRgb> pixel; // colour of the picture answered, if any
    QStringList lines;
};

// The lookup takes the last part of the name, swaps its extension for .png, and tries the top
// level and then the folder named by the first part. "frames/gold.webp" thus misses gold.png at
// the top and finds frames/gold.png, while the log still shows "gold.webp" as given. An empty name
// ends at once with its own line, but "frames/" is searched and not found, because just its last
// part is empty.
TEST_F(TemplateStore, PngLookupSearchesTheTopLevelThenTheFirstFolder) {
    const PictureCase cases[] = {
        {QString(), std::nullopt, {QStringLiteral("ℹ️ Empty image path provided")}},
        {QStringLiteral("logo.png"),
         0xFF0000,
         {QStringLiteral("🔍 Looking for image: logo.png"),
          QStringLiteral("✅ Found PNG file in root at: %root/logo.png"),
          QStringLiteral("✅ Successfully loaded PNG image")}},
        {QStringLiteral("logo"),
         0xFF0000,
         {QStringLiteral("🔍 Looking for image: logo"),
          QStringLiteral("✅ Found PNG file in root at: %root/logo.png"),
          QStringLiteral("✅ Successfully loaded PNG image")}},
        // Any extension is dropped: only PNG files are ever found.
        {QStringLiteral("frames/gold.webp"),
         0xD4AF37,
         {QStringLiteral("🔍 Looking for image: gold.webp"),
          QStringLiteral("✅ Found PNG file in frames folder at: %root/frames/gold.png"),
          QStringLiteral("✅ Successfully loaded PNG image")}},
        // A top-level file that is no picture does not end the search.
        {QStringLiteral("frames/broken.png"),
         0x00FF00,
         {QStringLiteral("🔍 Looking for image: broken.png"),
          QStringLiteral("✅ Found PNG file in root at: %root/broken.png"),
          QStringLiteral("❌ Failed to load PNG image from path: %root/broken.png"),
          QStringLiteral("✅ Found PNG file in frames folder at: %root/frames/broken.png"),
          QStringLiteral("✅ Successfully loaded PNG image")}},
        {QStringLiteral("broken.png"),
         std::nullopt,
         {QStringLiteral("🔍 Looking for image: broken.png"),
          QStringLiteral("✅ Found PNG file in root at: %root/broken.png"),
          QStringLiteral("❌ Failed to load PNG image from path: %root/broken.png"),
          QStringLiteral("❌ PNG file not found: broken.png")}},
        // Only the first folder is searched: b/c.png exists but is never found.
        {QStringLiteral("a/b/c.png"),
         0x0000FF,
         {QStringLiteral("🔍 Looking for image: c.png"),
          QStringLiteral("✅ Found PNG file in a folder at: %root/a/c.png"),
          QStringLiteral("✅ Successfully loaded PNG image")}},
        {QStringLiteral("x/b/c.png"),
         std::nullopt,
         {QStringLiteral("🔍 Looking for image: c.png"),
          QStringLiteral("❌ PNG file not found: c.png")}},
        // Names never reach outside the bundle.
        {QStringLiteral("../escape.png"),
         std::nullopt,
         {QStringLiteral("🔍 Looking for image: escape.png"),
          QStringLiteral("❌ PNG file not found: escape.png")}},
        {QStringLiteral("/escape.png"),
         std::nullopt,
         {QStringLiteral("🔍 Looking for image: escape.png"),
          QStringLiteral("❌ PNG file not found: escape.png")}},
        {QStringLiteral("frames/"),
         std::nullopt,
         {QStringLiteral("🔍 Looking for image: "), QStringLiteral("❌ PNG file not found: ")}},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        LogCapture log;
        const auto image = store.imageForName(c.name);
        // Asserted so that the pixel comparison below cannot read an empty expected colour when a
        // picture is answered unexpectedly.
        ASSERT_EQ(image.has_value(), c.pixel.has_value());
        // The mask drops the alpha byte, which lets the table give plain red, green and blue
        // values.
        if (image)
            EXPECT_EQ(image->pixel(0, 0) & 0xFFFFFF, *c.pixel);
        EXPECT_EQ(log.lines(), expand(c.lines));
    }
}

// Shared by the tables of both GIF lookups, which answer the same name differently: "snow.gif" is
// not found by the gallery one and comes from the asset catalogue in the other.
struct GifCase {
    QString name;
    QString answeredFile; // bundle file whose bytes are answered; empty for none
    QStringList lines;
};

// Returns void so that ASSERT can be used. A failure there leaves this helper alone, and the
// caller still compares the log lines of the same row.
void expectGif(const std::optional<QByteArray>& gif, const QString& answeredFile) {
    ASSERT_EQ(gif.has_value(), !answeredFile.isEmpty());
    // Whole files are compared, so the bytes must come back unaltered and from the right folder.
    if (gif)
        EXPECT_EQ(*gif, fileBytes(kBundle + QLatin1Char('/') + answeredFile));
}

// The name's extension is replaced by .gif, so "anything/rain.png" finds rain.gif at the top
// level, whatever its folder. "winter/ice.gif" is tried at the top, then in winter, and found in
// template/winter. The template folder itself is not one of the places: "/fire.gif" is not found
// although the fixture has template/fire.gif.
TEST_F(TemplateStore, GalleryGifLookupSearchesTopLevelFolderThenTemplateFolder) {
    const GifCase cases[] = {
        {QStringLiteral("rain.gif"),
         QStringLiteral("rain.gif"),
         {QStringLiteral("🔍 Looking for GIF: rain.gif"),
          QStringLiteral("✅ Found GIF file in root at: %root/rain.gif")}},
        {QStringLiteral("anything/rain.png"),
         QStringLiteral("rain.gif"),
         {QStringLiteral("🔍 Looking for GIF: rain.png"),
          QStringLiteral("✅ Found GIF file in root at: %root/rain.gif")}},
        {QStringLiteral("christmas/bells.gif"),
         QStringLiteral("christmas/bells.gif"),
         {QStringLiteral("🔍 Looking for GIF: bells.gif"),
          QStringLiteral("✅ Found GIF file in christmas folder at: %root/christmas/bells.gif")}},
        {QStringLiteral("winter/ice.gif"),
         QStringLiteral("template/winter/ice.gif"),
         {QStringLiteral("🔍 Looking for GIF: ice.gif"),
          QStringLiteral(
              "✅ Found GIF file in template/winter folder at: %root/template/winter/ice.gif")}},
        // One component: no folder steps, though template/snow.gif and the asset exist.
        {QStringLiteral("snow.gif"),
         QString(),
         {QStringLiteral("🔍 Looking for GIF: snow.gif"),
          QStringLiteral("❌ GIF file not found: snow.gif")}},
        {QStringLiteral("nope/snow.gif"),
         QString(),
         {QStringLiteral("🔍 Looking for GIF: snow.gif"),
          QStringLiteral("❌ GIF file not found: snow.gif")}},
        {QStringLiteral("../escape.gif"),
         QString(),
         {QStringLiteral("🔍 Looking for GIF: escape.gif"),
          QStringLiteral("❌ GIF file not found: escape.gif")}},
        {QStringLiteral("/fire.gif"),
         QString(),
         {QStringLiteral("🔍 Looking for GIF: fire.gif"),
          QStringLiteral("❌ GIF file not found: fire.gif")}},
    };
    for (const GifCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        LogCapture log;
        expectGif(store.gifDataForName(c.name), c.answeredFile);
        EXPECT_EQ(log.lines(), expand(c.lines));
    }
}

// Builds the four lines that open each result screen lookup, found or not. The first begins with a
// line break but remains a single entry. For "christmas/bells.gif" the resource name is "bells",
// without folder and extension, and the components are printed as a quoted list that keeps the
// extension.
QStringList debugHeader(const QString& name, const QString& base, const QString& components) {
    return {QStringLiteral("\n🔍 GIF Loading Debug:"), QStringLiteral("1️⃣ Input path: ") + name,
            QStringLiteral("2️⃣ Resource name: ") + base,
            QStringLiteral("3️⃣ Components: ") + components};
}

// The places are the asset catalogue, the top level, the template folder, the folder named by the
// first part, and the whole name with its extension changed to .gif. "christmas/bells.gif" would
// also match as a whole name, so its line shows that the folder step comes before that one.
TEST_F(TemplateStore, ResultScreenGifLookupTriesFivePlacesInOrder) {
    // A hit in the catalogue is logged with one line, while a hit on disk adds a second line with
    // the byte count. Names that climb out with ".." pass through the steps without a match.
    const GifCase cases[] = {
        // The asset catalogue comes before template/snow.gif.
        {QStringLiteral("snow.gif"), QStringLiteral("Assets/snow.dataset/data"),
         debugHeader(QStringLiteral("snow.gif"), QStringLiteral("snow"),
                     QStringLiteral(R"(["snow.gif"])")) +
             QStringList{QStringLiteral("✅ Found GIF in asset catalog")}},
        {QStringLiteral("rain.gif"), QStringLiteral("rain.gif"),
         debugHeader(QStringLiteral("rain.gif"), QStringLiteral("rain"),
                     QStringLiteral(R"(["rain.gif"])")) +
             QStringList{QStringLiteral("✅ Found GIF at URL: %url/rain.gif"),
                         QStringLiteral("✅ Successfully loaded GIF data of size: %size:rain.gif")}},
        {QStringLiteral("fire"), QStringLiteral("template/fire.gif"),
         debugHeader(QStringLiteral("fire"), QStringLiteral("fire"),
                     QStringLiteral(R"(["fire"])")) +
             QStringList{QStringLiteral("✅ Found GIF in template folder"),
                         QStringLiteral(
                             "✅ Successfully loaded GIF data of size: %size:template/fire.gif")}},
        {QStringLiteral("christmas/bells.gif"), QStringLiteral("christmas/bells.gif"),
         debugHeader(QStringLiteral("christmas/bells.gif"), QStringLiteral("bells"),
                     QStringLiteral(R"(["christmas", "bells.gif"])")) +
             QStringList{QStringLiteral("✅ Found GIF in christmas folder"),
                         QStringLiteral(
                             "✅ Successfully loaded GIF data of size: %size:christmas/bells.gif")}},
        // The template folder comes before the name's own folder.
        {QStringLiteral("christmas/fire.gif"), QStringLiteral("template/fire.gif"),
         debugHeader(QStringLiteral("christmas/fire.gif"), QStringLiteral("fire"),
                     QStringLiteral(R"(["christmas", "fire.gif"])")) +
             QStringList{QStringLiteral("✅ Found GIF in template folder"),
                         QStringLiteral(
                             "✅ Successfully loaded GIF data of size: %size:template/fire.gif")}},
        // Only the whole name finds a file two folders down.
        {QStringLiteral("deep/nested/star.png"), QStringLiteral("deep/nested/star.gif"),
         debugHeader(QStringLiteral("deep/nested/star.png"), QStringLiteral("star"),
                     QStringLiteral(R"(["deep", "nested", "star.png"])")) +
             QStringList{
                 QStringLiteral("✅ Found GIF at direct path"),
                 QStringLiteral(
                     "✅ Successfully loaded GIF data of size: %size:deep/nested/star.gif")}},
        {QStringLiteral("missing.gif"), QString(),
         debugHeader(QStringLiteral("missing.gif"), QStringLiteral("missing"),
                     QStringLiteral(R"(["missing.gif"])")) +
             QStringList{QStringLiteral("❌ GIF not found in any location")}},
        {QStringLiteral("../escape.gif"), QString(),
         debugHeader(QStringLiteral("../escape.gif"), QStringLiteral("escape"),
                     QStringLiteral(R"(["..", "escape.gif"])")) +
             QStringList{QStringLiteral("❌ GIF not found in any location")}},
    };
    for (const GifCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        LogCapture log;
        expectGif(store.gifDataFromAnyLocation(c.name), c.answeredFile);
        EXPECT_EQ(log.lines(), expand(c.lines));
    }
}

TEST_F(TemplateStore, AnUnreadableGifIsReportedAndTheNextPlaceTried) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("template")));
    const QByteArray gif = fileBytes(kBundle + QStringLiteral("/rain.gif"));
    // Both places get the same bytes, so the content cannot show which copy was answered; the log
    // lines checked at the end do. Each file is closed at the end of its pass, before the lookup
    // reads it.
    for (const QString& name : {QStringLiteral("rain.gif"), QStringLiteral("template/rain.gif")}) {
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(gif);
    }
    QFile locked(dir.filePath(QStringLiteral("rain.gif")));
    // Leaves write permission alone: the file can still be found but not opened for reading.
    ASSERT_TRUE(locked.setPermissions(QFileDevice::WriteOwner));
    // A superuser can read the file whatever its permissions. The failure cannot be produced then,
    // so the test is skipped instead of giving a false result.
    if (locked.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "permissions do not stop this user from reading";
    ResourceBundle::setMainRoot(dir.path());

    LogCapture log;
    const auto bytes = store.gifDataFromAnyLocation(QStringLiteral("rain.gif"));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, gif);
    const QStringList lines = log.lines();
    // Four header lines, the top-level hit, its read error, the template hit and the size line
    // make eight. The error is therefore at index 5 and the next place at index 6.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("❌ Error loading GIF data: ")));
    EXPECT_EQ(lines[6], QStringLiteral("✅ Found GIF in template folder"));
}

TEST_F(TemplateStore, PicturesPastTheLimitsAreLeftOutLikeMissingOnes) {
    QTemporaryDir dir;
    const QString root = dir.path();
    // Creates the folders a name needs before writing. The file is closed when the lambda returns,
    // so its bytes are on disk for the lookups. A failed ASSERT leaves just the lambda, not the
    // test.
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QDir(root).mkpath(QFileInfo(root + QLatin1Char('/') + name).path());
        QFile file(root + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // A real 4 x 4 picture encoded in memory, because the lookup that succeeds has to decode it
    // and report its size.
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray redPng;
    QBuffer buffer(&redPng);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QByteArray smallGif = gifOfFrames(QSize(8, 8), 3);
    // 5790 x 5790 is 33524100 pixels and breaks both picture limits, while 4097 x 1 breaks just
    // the one on the side. For GIFs, 10000 frames exceed the 500 allowed and 2049 exceeds the 2048
    // allowed a side. The small files share the names huge.png and many.gif, so a lookup that
    // moves on has something to find.
    put("huge.png", pngOfSize(QSize(5790, 5790)));
    put("frames/huge.png", redPng);
    put("wide.png", pngOfSize(QSize(4097, 1)));
    put("many.gif", gifOfFrames(QSize(100, 100), 10000));
    put("template/many.gif", smallGif);
    put("Assets/wide.dataset/data", gifOfFrames(QSize(2049, 1), 1));
    ResourceBundle::setMainRoot(root);

    const QString pictureLimits = "(at most 4096 a side and 4194304 in all)";
    {
        // Each block has its own capture, which ends with the block, so the lines of one lookup do
        // not mix with the next.
        LogCapture log;
        // The oversized file at the top level counts as one that failed to load: the limit is
        // logged between the hit and the usual failure line, and the search moves on to the frames
        // folder.
        const auto image = store.imageForName("frames/huge.png");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(4, 4));
        EXPECT_EQ(log.lines(),
                  QStringList({"🔍 Looking for image: huge.png",
                               "✅ Found PNG file in root at: " + root + "/huge.png",
                               "❌ Picture too large, left out: " + root +
                                   "/huge.png is 5790 x 5790 pixels " + pictureLimits,
                               "❌ Failed to load PNG image from path: " + root + "/huge.png",
                               "✅ Found PNG file in frames folder at: " + root + "/frames/huge.png",
                               "✅ Successfully loaded PNG image"}));
    }
    {
        LogCapture log;
        EXPECT_FALSE(store.imageForName("wide.png"));
        EXPECT_TRUE(log.contains("❌ Picture too large, left out: " + root +
                                 "/wide.png is 4097 x 1 pixels " + pictureLimits));
        // The name has no folder part, so there is no second place to try.
        EXPECT_EQ(log.lines().last(), "❌ PNG file not found: wide.png");
    }
    {
        LogCapture log;
        // The gallery lookup does not try the template folder for a bare name, so the small
        // template/many.gif is not used. The limit message is the last line here, with no
        // not-found line after it.
        EXPECT_FALSE(store.gifDataForName("many.gif"));
        EXPECT_EQ(log.lines(), QStringList({"🔍 Looking for GIF: many.gif",
                                            "✅ Found GIF file in root at: " + root + "/many.gif",
                                            "❌ GIF too large, left out: " + root +
                                                "/many.gif: 10000 frames (at most 500)"}));
    }
    {
        // The result screen's lookup goes on to the next place, as it does past an
        // unreadable file.
        LogCapture log;
        // Here the template folder is one of the places, so the same name now gives the small GIF
        // of three frames.
        EXPECT_EQ(store.gifDataFromAnyLocation("many.gif"), smallGif);
        EXPECT_TRUE(log.contains("❌ GIF too large, left out: " + root +
                                 "/many.gif: 10000 frames (at most 500)"));
        EXPECT_EQ(log.lines().last(),
                  "✅ Successfully loaded GIF data of size: " + QString::number(smallGif.size()));
    }
    {
        LogCapture log;
        // The extension is dropped to get the asset name "wide". The message names the asset and
        // not a path, and since no other place holds a wide.gif the search ends empty.
        EXPECT_FALSE(store.gifDataFromAnyLocation("wide.gif"));
        EXPECT_TRUE(log.contains(
            "❌ GIF too large, left out: the asset wide: 2049 x 1 pixels (at most 2048 a side)"));
        EXPECT_EQ(log.lines().last(), "❌ GIF not found in any location");
    }
}

// A fingerprint of every answer, so runs on many threads can be compared to one.
QStringList runWorkload(TemplateManager& store) {
    QStringList answers;
    // Covers the outcomes of a load: a still template, an animated one, a wrong type, broken JSON,
    // a missing file and a negative number.
    for (qint64 n : {100001, 100002, 100003, 100004, 100017, -7}) {
        const auto t = store.loadTemplate(n);
        // The id and a letter for animated or still, so 100001 gives "100001s". A refused or
        // missing file gives "none".
        answers << (t ? QString::number(t->id.value_or(0)) + (isAnimated(*t) ? "a" : "s")
                      : QStringLiteral("none"));
    }
    for (const char* name : {"frames/gold.webp", "a/b/c.png", "frames/broken.png", "broken.png"}) {
        const auto image = store.imageForName(QString::fromLatin1(name));
        // The top-left pixel in hexadecimal stands for the whole picture, here with its alpha byte
        // included.
        answers << (image ? QString::number(image->pixel(0, 0), 16) : QStringLiteral("none"));
    }
    // GIFs go into the answers in full as hex, so a single wrong byte makes two runs differ.
    for (const char* name : {"winter/ice.gif", "christmas/bells.gif", "snow.gif"}) {
        const auto gif = store.gifDataForName(QString::fromLatin1(name));
        answers << (gif ? QString::fromLatin1(gif->toHex()) : QStringLiteral("none"));
    }
    for (const char* name : {"snow.gif", "fire.gif", "deep/nested/star.gif", "missing.gif"}) {
        const auto gif = store.gifDataFromAnyLocation(QString::fromLatin1(name));
        answers << (gif ? QString::fromLatin1(gif->toHex()) : QStringLiteral("none"));
    }
    return answers;
}

// One run on this thread sets the standard, then twelve threads do five runs each. Answers must
// match run by run, and log lines must match as a whole collection.
TEST_F(TemplateStore, ManyThreadsAtOnceGetTheAnswersAndLinesOfOne) {
    QStringList singleLines;
    QStringList single;
    {
        LogCapture log;
        single = runWorkload(store);
        singleLines = log.lines();
    }

    constexpr int threads = 12;
    constexpr int rounds = 5;
    // All 60 slots exist before a thread starts. Each run writes its own, for example thread 2 in
    // round 3 writes slot 2 * 5 + 3 = 13, so the vector neither grows nor needs a lock.
    std::vector<QStringList> answers(threads * rounds);
    std::vector<TemplateManager*> instances(threads);
    // Lives from before the first thread starts until after the last is joined, so no line is
    // missed.
    LogCapture log;
    {
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([&, i] {
                // Fetched again on each thread, to check below that all of them get the same
                // instance.
                instances[i] = &TemplateManager::shared();
                for (int r = 0; r < rounds; ++r)
                    answers[i * rounds + r] = runWorkload(*instances[i]);
            });
        // Joining comes before the answers and the log are read, so no thread is still writing to
        // them.
        for (auto& t : pool)
            t.join();
    }
    for (TemplateManager* instance : instances)
        EXPECT_EQ(instance, &store);
    for (const QStringList& a : answers)
        EXPECT_EQ(a, single);

    // Every line arrives whole: the same lines as one run, each repeated per run.
    QStringList expected;
    for (int i = 0; i < threads * rounds; ++i)
        expected += singleLines;
    QStringList got = log.lines();
    // Threads interleave their lines in no fixed order, so both lists are sorted before comparing.
    // A torn, lost or doubled line would still show, but the order within a run is not checked
    // here.
    expected.sort();
    got.sort();
    EXPECT_EQ(got, expected);
}

// The generated pack, once built, must decode in full.
TEST_F(TemplateStore, EveryShippedTemplateDecodes) {
    const QString shipped = QStringLiteral(VELUNOR_TEST_BUNDLE);
    // One file stands for the whole pack: if it is absent the test is skipped, and if it is there
    // each listed template has to load.
    if (!QFile::exists(shipped + QStringLiteral("/data100001.json")))
        GTEST_SKIP() << "the template pack has not been generated into " << shipped.toStdString();
    // Replaces the fixture folder set by SetUp, and TearDown resets it as usual.
    ResourceBundle::setMainRoot(shipped);
    LogCapture log;
    for (qint64 n : store.allTemplateIDs)
        EXPECT_TRUE(store.loadTemplate(n)) << n;
    // An empty answer gives just the number, while these lines give the reason, so a failing
    // template is reported with its key path or parser message as well.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.startsWith(QStringLiteral("Error:"))) << line.toStdString();
}

} // namespace
