#include "support/RunProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The libraries a run of the binary loaded, as the dynamic loader reports them.
QSet<QString> librariesLoadedBy(const QStringList& args, ProgramRun* run) {
    *run = runVelunor(args, {.env = {QStringLiteral("LD_DEBUG=libs")}});
    static const QRegularExpression init(QStringLiteral("calling init: (\\S+)"));
    QSet<QString> loaded;
    for (auto m = init.globalMatch(run->err); m.hasNext();)
        loaded << QFileInfo(m.next().captured(1)).fileName();
    return loaded;
}

// The window's libraries and OpenCV's face detection stay out of the jobs that do not use
// them: a job starts in a fraction of the time the whole application takes to load. OpenCV's
// detector is loaded on the first face search.
TEST(JobLibraries, AJobLoadsOnlyWhatItUses) {
    QTemporaryDir work;
    const QString picture = work.filePath(QStringLiteral("code.png"));
    ASSERT_EQ(
        runVelunor({"create", "text", "--text", "lean", "--template", "100001", "--out", picture})
            .status,
        0);
    struct Case {
        const char* what;
        QStringList args;
        bool findsFaces;
    };
    const Case cases[] = {
        {"create",
         {"create", "text", "--text", "x", "--template", "100001", "--out", work.filePath("a.png")},
         false},
        {"scan", {"scan", picture}, false},
        {"templates", {"templates"}, false},
        {"idphoto",
         {"idphoto", "--type", "passport", VELUNOR_SAMPLE_PORTRAIT, "--out",
          work.filePath("id.png")},
         false},
        {"idphoto --face",
         {"idphoto", "--type", "passport", "--face", VELUNOR_SAMPLE_PORTRAIT, "--out",
          work.filePath("face.png")},
         true},
    };
    const QStringList windowOnly = {"libQt6Widgets", "libQt6Multimedia", "libpulse", "librlottie"};
    for (const Case& c : cases) {
        ProgramRun run;
        const QSet<QString> loaded = librariesLoadedBy(c.args, &run);
        QStringList said; // what the job said, without the loader's lines
        for (const QString& line : run.err.split('\n'))
            if (!line.contains(QLatin1String(":\t")))
                said << line;
        ASSERT_EQ(run.status, 0) << c.what << ": " << said.join('\n').toStdString();
        ASSERT_FALSE(loaded.isEmpty()) << c.what << ": the loader reported nothing";
#ifdef VELUNOR_LEAN_SECTIONS
        for (const QString& library : loaded)
            for (const QString& unwanted : windowOnly)
                EXPECT_FALSE(library.startsWith(unwanted))
                    << c.what << " loads " << library.toStdString();
#else
        (void)windowOnly; // a sanitizer build links whole objects: only the detector is lazy
#endif
        const bool detector = std::any_of(loaded.begin(), loaded.end(), [](const QString& l) {
            return l.startsWith(QLatin1String("libopencv_objdetect"));
        });
        EXPECT_EQ(detector, c.findsFaces) << c.what;
    }
}

} // namespace
