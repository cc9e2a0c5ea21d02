/*
 * Builds small PDFs in a work folder and checks which pages DocumentTextIndex finds for a query.
 * One index object serves all searches of a test, so a later search also shows whether a changed
 * file is read anew. Matches come back in the order of the given paths and then by page, with
 * pages counted from zero.
 */
#include "documents/DocumentTextIndex.h"
#include "platform/HostilePdfs.h"
#include "platform/PdfDocument.h"
#include "platform/PdfTextLayer.h"
#include "platform/TextRecognizer.h"
#include "support/TextPages.h"
#include "support/WorkFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class DocumentSearch : public ::testing::Test, protected WorkFolder {
protected:
    // A searchable PDF whose pages show `pages` (one line each), read as the scan flow reads.
    void makeSearchable(const QString& name, const QStringList& pages) {
        // Each line becomes a picture, and its text is recognised from that picture, so the
        // searched words come from recognition and not from the string passed in. Pages and layers
        // are appended in step to keep them paired.
        PdfDocument document;
        QList<std::optional<TextRecognizer::PageText>> layers;
        for (const QString& line : pages) {
            const QImage picture = textPage({line}, 0, {900, 140});
            document.appendPage(PdfPage::fromImage(picture));
            layers.append(TextRecognizer::recognize(picture, QStringLiteral("eng")));
        }
        write(name, PdfTextLayer::addLayers(document.data(), layers, false));
    }
};

TEST_F(DocumentSearch, FindsThePageAndLineOfEveryWordAndNoticesChangedFiles) {
    makeSearchable("lease.pdf", {QStringLiteral("Tenancy terms for the flat."),
                                 QStringLiteral("The deposit is returned in June.")});
    makeSearchable("receipt.pdf", {QStringLiteral("Receipt for the garden chairs.")});
    const QStringList library{path("lease.pdf"), path("receipt.pdf")};
    DocumentTextIndex index;

    // "the" gives three matches: both pages of the lease, then the receipt. "DEPOSIT june" shows
    // that case is ignored, and a query of blanks finds nothing instead of everything.
    const struct Case {
        const char* query;
        QList<std::pair<const char*, int>> found; // file, page
    } cases[] = {
        {"deposit", {{"lease.pdf", 1}}},
        {"DEPOSIT june", {{"lease.pdf", 1}}},
        {"the", {{"lease.pdf", 0}, {"lease.pdf", 1}, {"receipt.pdf", 0}}},
        {"garden", {{"receipt.pdf", 0}}},
        {"garden deposit", {}}, // no one document holds both words
        {"piano", {}},
        {"  ", {}},
    };
    for (const Case& c : cases) {
        const QList<DocumentTextIndex::Match> matches = index.search(library, c.query);
        // Stops the test on a wrong count, because the loop below uses the same index in both
        // lists.
        ASSERT_EQ(matches.size(), c.found.size()) << c.query;
        for (qsizetype i = 0; i < matches.size(); ++i) {
            EXPECT_EQ(matches[i].path, path(c.found[i].first)) << c.query;
            EXPECT_EQ(matches[i].page, c.found[i].second) << c.query;
        }
    }
    EXPECT_EQ(index.search(library, "deposit").first().line,
              QStringLiteral("The deposit is returned in June."));

    // A file written again is read again.
    makeSearchable("receipt.pdf", {QStringLiteral("Invoice for a piano lesson.")});
    QFile rewritten(path("receipt.pdf"));
    // ReadWrite keeps the content, where WriteOnly alone would empty the file. The time is set
    // five seconds ahead so the new version cannot share the old one's modification time.
    ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
    rewritten.setFileTime(QDateTime::currentDateTime().addSecs(5),
                          QFileDevice::FileModificationTime);
    rewritten.close();
    EXPECT_EQ(index.search(library, "piano").size(), 1);
    EXPECT_TRUE(index.search(library, "garden").isEmpty());
}

// Reading a page's text loads it into the renderer whole, as drawing it does: a page past the
// drawing budget is searched as a page without text, and the pages around it are read.
TEST_F(DocumentSearch, APagePastTheDrawingBudgetIsNotReadAndTheOthersAre) {
    const QByteArray resources = "<< /XObject << /F0 9 0 R >> /Font << /F1 << /Type /Font "
                                 "/Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    const QByteArray text = "BT /F1 24 Tf 100 700 Td (Harbour) Tj ET\n";
    // All three pages hold the word, so the middle one can be absent from the result for no other
    // reason than its 600 draws of a 2000-square form.
    write("heavy.pdf",
          HostilePdfs::file({{text, resources},
                             {text + QByteArray("q /F0 Do Q\n").repeated(600), resources},
                             {text, resources}},
                            {HostilePdfs::stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]",
                                                 HostilePdfs::squares(2000))}));
    DocumentTextIndex index;
    const QList<DocumentTextIndex::Match> matches = index.search({path("heavy.pdf")}, "harbour");
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0].page, 0);
    // The skipped page still counts: the third page keeps index 2.
    EXPECT_EQ(matches[1].page, 2);
}

} // namespace
