// The editor's save and the invisible text of a searchable PDF: pages copied from the file keep
// theirs, pages written as pictures are read again when documents are made searchable.
#include "TextPdfFixture.h"
#include "support/TextPages.h"
#include "support/WorkFolder.h"

#include "documents/PdfEdit.h"
#include "platform/ImageFilters.h"
#include "platform/PdfDocument.h"
#include "platform/PdfTextLayer.h"
#include "platform/Preferences.h"
#include "platform/TextRecognizer.h"
#include "settings/RemoteSettings.h"
#include "settings/TextReading.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

const QStringList kFirst{QStringLiteral("Tenancy deposit returned in June.")};
const QStringList kSecond{QStringLiteral("Garden chairs delivered on Friday.")};

class EditorTextLayer : public ::testing::Test, protected WorkFolder {
protected:
    // A scanned letter of two pages: the first carries a text layer read from its picture, the
    // second is a picture without one.
    void SetUp() override {
        PdfDocument document;
        const QImage first = textPage(kFirst, 0, {900, 140});
        document.appendPage(PdfPage::fromImage(first));
        document.appendPage(PdfPage::fromImage(textPage(kSecond, 0, {900, 140})));
        QString problem;
        const auto layer = TextRecognizer::recognize(first, QStringLiteral("eng"), &problem);
        ASSERT_TRUE(layer) << problem.toStdString();
        write(QStringLiteral("scan.pdf"),
              PdfTextLayer::addLayers(document.data(), {layer, std::nullopt}, false, &problem));
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        ASSERT_TRUE(edit.open(path(QStringLiteral("scan.pdf")), &problem)) << problem.toStdString();
    }

    static void expectWords(const QString& text, const QStringList& lines, bool present) {
        for (const QString& word : wordsOf(lines)) {
            const QString bare = QString(word).remove(QLatin1Char('.'));
            EXPECT_EQ(text.contains(bare), present) << bare.toStdString() << " in\n"
                                                    << text.toStdString();
        }
    }

    PdfEdit edit;
};

TEST_F(EditorTextLayer, AnUnchangedPageKeepsItsTextWhenAnotherPageGetsAnOverlay) {
    EditOverlay note;
    note.kind = EditOverlay::Kind::Text;
    note.page = 1;
    note.center = QPointF(200, 60);
    note.size = QSizeF(200, 40);
    note.formatting.text = QStringLiteral("approved");
    note.formatting.fontSize = 14;
    note.formatting.color = QColor(Qt::blue);
    edit.addOverlay(note);

    QString problem;
    // Reading is on: nothing was turned into a new picture, so nothing is read again.
    ASSERT_TRUE(edit.save(path(QStringLiteral("out.pdf")), &problem, QStringLiteral("eng")))
        << problem.toStdString();
    expectWords(popplerText(path(QStringLiteral("out.pdf")), 1), kFirst, true);
    const QString second = popplerText(path(QStringLiteral("out.pdf")), 2);
    EXPECT_TRUE(second.contains(QStringLiteral("approved"))) << second.toStdString();
    expectWords(second, kSecond, false);
    int status = -1;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path(QStringLiteral("out.pdf"))},
            &status);
    EXPECT_EQ(status, 0);
}

TEST_F(EditorTextLayer, AFilteredPageIsReadAgainOnlyWhenDocumentsAreMadeSearchable) {
    const QImage filtered =
        ImageFilters::apply(ImageFilters::Kind::Mono, textPage(kSecond, 0, {900, 140}));
    edit.replacePage(1, PdfPage::fromImage(filtered));

    QString problem;
    ASSERT_TRUE(edit.save(path(QStringLiteral("plain.pdf")), &problem)) << problem.toStdString();
    expectWords(popplerText(path(QStringLiteral("plain.pdf")), 2), kSecond, false);

    ASSERT_TRUE(edit.save(path(QStringLiteral("searchable.pdf")), &problem, QStringLiteral("eng")))
        << problem.toStdString();
    const QString first = popplerText(path(QStringLiteral("searchable.pdf")), 1);
    expectWords(first, kFirst, true);
    // The copied page is not read a second time: its words are there once.
    EXPECT_EQ(first.count(QStringLiteral("deposit")), 1) << first.toStdString();
    expectWords(popplerText(path(QStringLiteral("searchable.pdf")), 2), kSecond, true);
    int status = -1;
    runTool(QStringLiteral("qpdf"),
            {QStringLiteral("--check"), path(QStringLiteral("searchable.pdf"))}, &status);
    EXPECT_EQ(status, 0);
}

TEST(TextReadingSetting, FollowsTheSearchableSwitchAndTheChosenLanguages) {
    Preferences& preferences = Preferences::standard();
    const struct Case {
        bool searchable;
        QStringList chosen; // as ticked in settings; none ticked stores English
        const char* read;
    } cases[] = {
        {true, {}, "eng"},
        {true, {"deu", "eng"}, "eng+deu"},
        {true, {"deu"}, "deu"},
        {false, {"eng", "deu"}, ""},
    };
    for (const Case& c : cases) {
        preferences.setBool(PreferenceKeys::searchableDocuments, c.searchable);
        TextReading::setLanguages(c.chosen);
        EXPECT_EQ(TextReading::languagesWhenSearchable(), QString::fromLatin1(c.read)) << c.read;
    }
    preferences.setBool(PreferenceKeys::searchableDocuments, false);
    preferences.setText(PreferenceKeys::textLanguages, QString());
    preferences.flush(); // nothing left to write while the process ends
}

} // namespace
