/*
 * Installs the build into a temporary folder once for the whole suite and then examines and runs
 * what was put there. The tests read the installed files, pass them to the desktop's own
 * validators, or start the installed command with a home folder of its own and compare its output
 * and exit status. They share one installed tree, so a change made to it by one test stays for
 * those that run after it in the same process.
 */
#include "app/FileOpenRouter.h"
#include "cli/CommandLine.h"
#include "support/RunProgram.h"
#include "templates/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Installing and the installed programs may take a while on a loaded machine.
constexpr int kProgramTimeoutMs = 300000;

// The time limit replaces whatever the caller put in `options`; the other settings pass through.
ProgramRun runPatiently(const QString& program, const QStringList& args, RunOptions options = {}) {
    options.timeoutMs = kProgramTimeoutMs;
    return runProgram(program, args, options);
}

// Tests share the installed tree, while each has its own home folder, so settings saved by one run
// do not reach the next test.
class Installed : public ::testing::Test {
protected:
    // Installing is slow, so it happens once. The result is just stored here, and SetUp judges it
    // for each test.
    static void SetUpTestSuite() {
        prefix_ = new QTemporaryDir;
        install_ = new ProgramRun(runPatiently(
            VELUNOR_CMAKE, {"--install", VELUNOR_BUILD_DIR, "--prefix", prefix_->path()}));
    }
    // Deleting the QTemporaryDir also removes the installed tree from disk.
    static void TearDownTestSuite() {
        delete prefix_;
        delete install_;
    }
    // A failed install stops each test before its body and shows the installer's own error text,
    // not a string of missing files.
    void SetUp() override { ASSERT_EQ(install_->status, 0) << install_->err.toStdString(); }
    static QString at(const QString& relative) { return prefix_->filePath(relative); }

    // The installed binary as a user runs it: no bundle named, a home of its own.
    ProgramRun velunor(const QStringList& args, const QString& folder) {
        // VELUNOR_BUNDLE is unset so that a value from the developer's shell cannot point the
        // program at another bundle. Leak detection is off because a leak report would change the
        // exit status and the error output that are checked.
        return runPatiently(at("bin/velunor"), args,
                            {.env = {"VELUNOR_HOME=" + home_.path(), "ASAN_OPTIONS=detect_leaks=0"},
                             .unset = {"VELUNOR_BUNDLE"},
                             .folder = folder});
    }

    static inline QTemporaryDir* prefix_ = nullptr;
    static inline ProgramRun* install_ = nullptr;
    QTemporaryDir home_;
};

TEST_F(Installed, LaysOutADesktopApplication) {
    const QString id = "app.velunor.qr";
    // The elements of a braced list in a range loop must share one type, so plain literals are
    // wrapped in QString to match the names built from `id`.
    for (const QString& file :
         {QString("bin/velunor"), QString("libexec/velunor-window"),
          QString("libexec/velunor-jobs"), QString("lib/velunor/velunor-faces.so"),
          QString("lib/velunor/velunor-ocr.so"),
          QString("share/velunor/Resources/Info.json"),
          QString("share/velunor/Resources/icons/AppIcon.svg"),
          "share/applications/" + id + ".desktop", "share/metainfo/" + id + ".metainfo.xml",
          "share/icons/hicolor/scalable/apps/" + id + ".svg", QString("share/man/man1/velunor.1"),
          QString("share/bash-completion/completions/velunor")})
        EXPECT_TRUE(QFileInfo(at(file)).isFile()) << file.toStdString();
    EXPECT_TRUE(QFileInfo(at("bin/velunor")).isExecutable());
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        // Both places marked %1 take the size: for 16 the path holds "16x16".
        const QString icon =
            QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id);
        const QImage picture(at(icon), "PNG");
        // A missing or unreadable icon loads as a null picture of size 0 by 0, so it fails here,
        // and the pixel check below is skipped.
        EXPECT_EQ(picture.size(), QSize(size, size)) << icon.toStdString();
        // Drawn, not blank: the middle of the icon is opaque.
        if (!picture.isNull())
            EXPECT_EQ(qAlpha(picture.pixel(size / 2, size / 2)), 255) << icon.toStdString();
    }
}

TEST_F(Installed, PassesTheDesktopValidators) {
    const ProgramRun desktop =
        runPatiently("desktop-file-validate", {at("share/applications/app.velunor.qr.desktop")});
    EXPECT_EQ(desktop.status, 0) << desktop.out.toStdString();
    // The validator can exit with 0 and still print hints, so its output has to be empty as well.
    EXPECT_EQ(desktop.outText(), QString()); // not even a hint
    // The --no-net option keeps the result independent of a network connection.
    const ProgramRun metainfo = runPatiently(
        "appstreamcli", {"validate", "--no-net", at("share/metainfo/app.velunor.qr.metainfo.xml")});
    EXPECT_EQ(metainfo.status, 0) << metainfo.out.toStdString();
}

TEST_F(Installed, OpensEveryKindOfFileItsMenuEntryClaims) {
    QFile entry(at("share/applications/app.velunor.qr.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QStringList types;
    // The key "MimeType=" is 9 characters long. Skipping empty parts drops the one after a closing
    // semicolon, so "MimeType=image/png;image/jpeg;" gives two types.
    for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n'))
        if (line.startsWith("MimeType="))
            types = line.mid(9).split(';', Qt::SkipEmptyParts);
    // Also keeps the loop from passing with nothing to check if the line was not found.
    ASSERT_TRUE(types.contains("application/pdf"));
    QTemporaryDir folder;
    for (const QString& type : types) {
        // The part after the slash becomes the extension: "image/png" gives "sample.png".
        const QString path = folder.filePath("sample." + type.section('/', 1));
        if (type == "application/pdf") {
            QFile pdf(path);
            ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
            // A header, a catalog and a trailer, with no pages: the file is to be recognised here,
            // not displayed.
            pdf.write("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n"
                      "%%EOF\n");
            pdf.close();
            EXPECT_EQ(FileOpenRouter::kindOf(path), FileOpenRouter::Kind::Pdf);
            continue;
        }
        if (type == "image/gif") { // Qt reads GIF but writes none: the smallest GIF there is
            QFile gif(path);
            ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
            gif.write(QByteArray::fromBase64(
                "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
            gif.close();
            EXPECT_EQ(FileOpenRouter::kindOf(path), FileOpenRouter::Kind::Picture);
            continue;
        }
        // The writer is told its format by name, taken from the type's usual suffix, so it need
        // not work it out from the file's extension.
        const QByteArray format =
            QMimeDatabase().mimeTypeForName(type).preferredSuffix().toLatin1();
        QImageWriter writer(path, format);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(writer.write(picture))
            << type.toStdString() << ": no writer for " << format.data();
        EXPECT_EQ(FileOpenRouter::kindOf(path), FileOpenRouter::Kind::Picture)
            << type.toStdString();
    }
}

TEST_F(Installed, TheInstalledBinaryRunsItsJobsFromTheInstalledBundle) {
    QTemporaryDir work;
    const ProgramRun version = velunor({"--version"}, work.path());
    EXPECT_EQ(version.outText(), "velunor " VELUNOR_VERSION "\n");

    const ProgramRun templates = velunor({"templates"}, work.path());
    EXPECT_EQ(templates.status, 0) << templates.err.toStdString();
    EXPECT_TRUE(templates.out.contains("templates)\n"));

    // The output name is relative, so the picture must land in the folder the command was started
    // in.
    const ProgramRun create = velunor({"create", "wifi", "--ssid", "Home", "--password", "pw",
                                       "--template", "100001", "--out", "wifi.png"},
                                      work.path());
    EXPECT_EQ(create.status, 0) << create.err.toStdString();
    EXPECT_FALSE(QImage(work.filePath("wifi.png")).isNull());

    // Without its category file the installed bundle is the one that says so.
    ASSERT_TRUE(QFile::remove(at("share/velunor/Resources/tab.json")));
    // The tree is shared, so the file stays gone for whatever runs later in the same process.
    const ProgramRun broken = velunor({"templates"}, work.path());
    EXPECT_EQ(broken.status, 2);
    // The message has to name the bundle under the install prefix, which proves that the program
    // found it from its own location.
    EXPECT_TRUE(
        broken.err.contains("(bundle: " + QDir::cleanPath(at("share/velunor/Resources")) + ")"))
        << broken.err.toStdString();
}

// With no job named the command becomes the installed window program, which says plainly
// when there is no display to open on.
TEST_F(Installed, TheCommandStartsTheInstalledWindowProgram) {
    QTemporaryDir work;
    // `velunor` is not used because the display variables have to be unset too; otherwise a
    // desktop session on the test machine would let the window open.
    const ProgramRun run =
        runPatiently(at("bin/velunor"), {},
                     {.env = {"VELUNOR_HOME=" + home_.path(), "ASAN_OPTIONS=detect_leaks=0"},
                      .unset = {"VELUNOR_BUNDLE", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                      .folder = work.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("no display found, so the app window cannot open"))
        << run.err.toStdString();
}

TEST_F(Installed, ManualAndCompletionComeFromTheJobsTables) {
    QTemporaryDir work;
    // With -w, man prints where the page is and does not show it. MANPATH limits the search to the
    // installed tree, so a copy elsewhere on the machine cannot answer.
    const ProgramRun found =
        runPatiently("man", {"-w", "velunor"}, {.env = {"MANPATH=" + at("share/man")}});
    EXPECT_EQ(found.outText().trimmed(), QDir::cleanPath(at("share/man/man1/velunor.1")));

    QFile page(at("share/man/man1/velunor.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The installed page must equal what the program prints now, so a job changed without a new
    // page fails here.
    EXPECT_EQ(QString::fromUtf8(page.readAll()), velunor({"help", "--man"}, work.path()).outText());
    QFile completion(at("share/bash-completion/completions/velunor"));
    ASSERT_TRUE(completion.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(completion.readAll()),
              velunor({"completion", "bash"}, work.path()).outText());
}

} // namespace
