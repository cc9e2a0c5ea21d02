/*
 * Runs the velunor program's edit job on a small PDF and checks the file, report or message that
 * comes out. The fixture lays out a PDF, a one-colour signature picture and two decoy files in a
 * temporary folder, and the tests name them relative to it. Placement is checked by drawing the
 * saved pages and finding the signature's colour in the picture, while text is checked by
 * extracting it. The remaining tests cover the JSON report, writing to standard output, and bad
 * input, which must leave an existing result alone.
 */
#include "documents/TextPdfFixture.h"
#include "platform/PdfDocument.h"
#include "support/RunProgram.h"
#include "support/WorkFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

// Must stay within the colour test in inkBox; changing it here alone would make the signature
// invisible to that search.
const QColor kInk(200, 0, 200);

// The box around the pixels of the signature's colour, as fractions of the picture.
QRectF inkBox(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    // Start values are inside out, so the first matching pixel sets all four sides.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c(rgb.pixel(x, y));
            // The limits leave room for slight colour shifts in drawing, but an edge pixel half
            // blended with white, about (227, 127, 227), fails on green and is not counted.
            if (c.red() > 150 && c.green() < 80 && c.blue() > 150) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    // No pixel matched. The empty box has its right and bottom at 0, so a missing signature fails
    // the comparison with the expected sides.
    if (right < 0)
        return {};
    // Left and right are both inside the box, hence the + 1: columns 10 to 19 are 10 wide.
    // Fractions make the result independent of the resolution the page was drawn at.
    return QRectF(double(left) / rgb.width(), double(top) / rgb.height(),
                  double(right - left + 1) / rgb.width(), double(bottom - top + 1) / rgb.height());
}

class EditJob : public ::testing::Test, protected WorkFolder {
protected:
    // A failed ASSERT here keeps the test body from running on incomplete input.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writeTextPdf(path("in.pdf")));
        // A solid block of ink, twice as wide as high, so its box is the overlay's box.
        QImage ink(200, 100, QImage::Format_ARGB32);
        ink.fill(kInk);
        ASSERT_TRUE(ink.save(path("sig.png")));
        // Has a picture's name but plain text inside; the bad input cases pass it both as a
        // signature and as the PDF to edit.
        write("notes.png", "not a picture at all");
        // Stands for an earlier result; its exact bytes are compared after the failing runs.
        write("keep.pdf", "old contents");
    }
    ProgramRun velunor(const QStringList& args) {
        return runVelunor(QStringList{QStringLiteral("edit")} + args,
                          {.home = path("home"), .folder = dir.path(), .timeoutMs = 60000});
    }
};

// Signatures and texts land at the points given, from the top left of each page as it is
// shown, on turned and cropped pages too; the pages stay as they were underneath.
TEST_F(EditJob, PlacesOverlaysInPointsFromTheTopLeftOfEachPageAsShown) {
    const std::vector<TextPdfPage> pages = textPdfPages();
    // Options after --sign or --text belong to that overlay. For a signature, --at is x, y, width
    // and an optional turn in degrees; the height follows from the picture, so width 100 gives 50.
    // There is one signature to a page because inkBox returns a single box around all the ink it
    // finds.
    const ProgramRun run =
        velunor({"in.pdf",   "--sign",  "sig.png", "--page", "4",     "--at",         "40,30,100",
                 "--sign",   "sig.png", "--page",  "3",      "--at",  "50,100,60,90", "--text",
                 "Approved", "--page",  "3",       "--at",   "20,20", "--size",       "14",
                 "--sign",   "sig.png", "--page",  "2",      "--at",  "300,150,80",   "--out",
                 "out.pdf"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.outText(), QStringLiteral("wrote out.pdf (PDF, 4 pages, 4 overlays)\n"));
    int status = -1;
    // The check of the status applies only when runTool returns true.
    if (runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path("out.pdf")}, &status))
        EXPECT_EQ(status, 0);
    const auto saved = PdfDocument::open(path("out.pdf"));
    ASSERT_TRUE(saved);
    struct Case {
        int page;   // from 0
        QRectF box; // in points from the shown page's top left
    } cases[] = {{3, QRectF(40, 30, 100, 50)},
                 // Turned a quarter about its middle (80, 115): 30 wide, 60 high.
                 {2, QRectF(80 - 15, 115 - 30, 30, 60)},
                 {1, QRectF(300, 150, 80, 40)}};
    for (const Case& c : cases) {
        const QSizeF shown = pages[size_t(c.page)].shown();
        const QImage drawn = saved->pageAt(c.page)->thumbnail(shown, 3.0);
        const QRectF found = inkBox(drawn);
        // Dividing by the shown size puts the expected box in the same fractions as inkBox
        // returns.
        const QRectF want(c.box.x() / shown.width(), c.box.y() / shown.height(),
                          c.box.width() / shown.width(), c.box.height() / shown.height());
        // The tolerance is a share of the page, not points: 0.01 of a page 600 points wide would
        // be 6 points.
        EXPECT_NEAR(found.left(), want.left(), 0.01) << c.page;
        EXPECT_NEAR(found.top(), want.top(), 0.01) << c.page;
        EXPECT_NEAR(found.right(), want.right(), 0.01) << c.page;
        EXPECT_NEAR(found.bottom(), want.bottom(), 0.01) << c.page;
    }
    // The text is text, on the page it was put on; the first page is untouched.
    EXPECT_TRUE(popplerText(path("out.pdf"), 3).contains(QStringLiteral("Approved")));
    EXPECT_FALSE(popplerText(path("out.pdf"), 1).contains(QStringLiteral("Approved")));
    // Both pages are drawn by the same renderer, so unchanged content should match pixel for
    // pixel. QImage's comparison also looks at the format, so both are brought to one first.
    const QImage before = popplerPage(path("in.pdf"), 1), after = popplerPage(path("out.pdf"), 1);
    EXPECT_EQ(after.convertToFormat(QImage::Format_RGB32),
              before.convertToFormat(QImage::Format_RGB32));
    // Page numbers count from 1 for popplerText but from 0 for textPdfWords, hence the page - 1.
    for (int page = 1; page <= 4; ++page)
        for (const QString& word : textPdfWords(page - 1))
            if (page != 3) // cut off by its crop box in part
                EXPECT_TRUE(popplerText(path("out.pdf"), page).contains(word))
                    << page << " " << word.toStdString();
}

TEST_F(EditJob, ReportsAsJsonAndWritesToStandardOutput) {
    const ProgramRun json = velunor(
        {"in.pdf", "--text", "Seen", "--page", "1", "--at", "10,10", "--out", "j.pdf", "--json"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    // Output that is not JSON gives an empty object, whose missing values read as 0 or an empty
    // string, so the checks below fail rather than crash.
    const QJsonObject report = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(report.value("file").toString(), QStringLiteral("j.pdf"));
    EXPECT_EQ(report.value("pages").toInt(), 4);
    EXPECT_EQ(report.value("overlays").toInt(), 1);
    EXPECT_EQ(report.value("bytes").toInteger(), read("j.pdf").size());
    const ProgramRun piped =
        velunor({"in.pdf", "--text", "Seen", "--page", "1", "--at", "10,10", "--out", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    // The PDF must start at the very first byte, so a summary line printed ahead of it would fail
    // here.
    EXPECT_TRUE(piped.out.startsWith("%PDF-"));
    EXPECT_TRUE(PdfDocument::fromData(piped.out));
}

TEST_F(EditJob, BadInputWritesNothingAndSaysWhy) {
    const struct Case {
        const char* what;
        QStringList args;
        // A fragment that standard error must contain, such as the valid range "1 to 4" when page
        // 9 is asked for; the rest of the wording is free to change.
        const char* says;
    } cases[] = {
        {"no overlay", {"in.pdf", "--out", "keep.pdf"}, "--sign or --text"},
        {"no page", {"in.pdf", "--text", "Hi", "--at", "1,1", "--out", "keep.pdf"}, "--page"},
        {"page beyond",
         {"in.pdf", "--text", "Hi", "--page", "9", "--at", "1,1", "--out", "keep.pdf"},
         "1 to 4"},
        {"outside the page",
         {"in.pdf", "--text", "Hi", "--page", "1", "--at", "900,1", "--out", "keep.pdf"},
         "outside"},
        {"no width",
         {"in.pdf", "--sign", "sig.png", "--page", "1", "--at", "1,1", "--out", "keep.pdf"},
         "WIDTH"},
        {"bad number",
         {"in.pdf", "--sign", "sig.png", "--page", "1", "--at", "1,x,40", "--out", "keep.pdf"},
         "--at"},
        {"size on a signature",
         {"in.pdf", "--sign", "sig.png", "--page", "1", "--at", "1,1,40", "--size", "9", "--out",
          "keep.pdf"},
         "--size"},
        {"missing picture",
         {"in.pdf", "--sign", "gone.png", "--page", "1", "--at", "1,1,40", "--out", "keep.pdf"},
         "gone.png"},
        {"not a picture",
         {"in.pdf", "--sign", "notes.png", "--page", "1", "--at", "1,1,40", "--out", "keep.pdf"},
         "notes.png"},
        {"not a PDF",
         {"notes.png", "--text", "Hi", "--page", "1", "--at", "1,1", "--out", "keep.pdf"},
         "notes.png"},
        {"place before an overlay",
         {"in.pdf", "--page", "1", "--text", "Hi", "--at", "1,1", "--out", "keep.pdf"},
         "--page"},
        {"mistyped option",
         {"in.pdf", "--text", "Hi", "--page", "1", "--att", "1,1", "--out", "keep.pdf"},
         "--at?"},
        {"not a .pdf name",
         {"in.pdf", "--text", "Hi", "--page", "1", "--at", "1,1", "--out", "out.png"},
         ".pdf"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = velunor(c.args);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says)))
            << c.what << ": " << run.err.toStdString();
    }
    // Checked once after the loop: if any of the runs had replaced the file, the old bytes would
    // be gone. The last case names out.png instead, which must not have been created.
    EXPECT_EQ(read("keep.pdf"), QByteArray("old contents"));
    EXPECT_FALSE(QFile::exists(path("out.png")));
}

} // namespace
