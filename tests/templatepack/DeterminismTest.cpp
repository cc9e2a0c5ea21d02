/*
 * Runs the pack generator into two folders at once and compares the results file by file through
 * their digests. One folder is seeded with leftovers and foreign files beforehand and the other
 * starts empty, so the comparison also shows that an earlier pack does not leak into a new one.
 */
#include "support/RunProgram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Keys are paths relative to `root`, so packs in different folders can be compared. A file that
// cannot be opened gets no entry.
std::map<QString, QByteArray> digests(const QString& root) {
    std::map<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            out[QDir(root).relativeFilePath(path)] =
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return out;
}

// The assertion leaves only this helper: the test records the failure and carries on.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The generator run into `out`, started now and waited for later: two runs go side by side.
StartedProgram startGenerator(const QString& out) {
    // The limit is 15 minutes, 900000 ms, in place of the default two.
    return StartedProgram(QStringLiteral(TEMPLATEPACK_GENERATOR), {out},
                          {.env = {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                   QStringLiteral("ASAN_OPTIONS=detect_leaks=0")},
                           .timeoutMs = 15 * 60 * 1000,
                           .forwardErrors = true});
}

} // namespace

// Two runs give the same bytes. A run over an earlier pack removes the files the
// pack no longer names from its own folders and leaves everything else alone.
TEST(Generator, SameBytesEveryRunAndStaleFilesGo) {
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const QString a = first.path(), b = second.path();
    touch(a + QStringLiteral("/frames/retired-design.png"));
    touch(a + QStringLiteral("/template/retired.gif"));
    touch(a + QStringLiteral("/data100017.json"));
    touch(a + QStringLiteral("/Info.json"));
    touch(a + QStringLiteral("/images/splash.png"));

    // Both must be started before the first finish(), which blocks; otherwise the runs would go
    // one after the other.
    StartedProgram startedA = startGenerator(a), startedB = startGenerator(b);
    // Pointers are used because a StartedProgram owns its process through a unique_ptr and cannot
    // be copied into the list.
    for (StartedProgram* started : {&startedA, &startedB}) {
        const ProgramRun run = started->finish();
        ASSERT_FALSE(run.timedOut);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.status, 0);
    }

    auto packA = digests(a);
    const auto packB = digests(b);
    for (const char* gone :
         {"frames/retired-design.png", "template/retired.gif", "data100017.json"})
        EXPECT_FALSE(packA.count(QString::fromLatin1(gone))) << gone;
    // Erasing checks that the file survived and also takes it out of the comparison, since the
    // second folder never had it.
    for (const char* kept : {"Info.json", "images/splash.png"})
        EXPECT_EQ(packA.erase(QString::fromLatin1(kept)), 1u) << kept;

    // PackBundle::expectedNumbers lists 716 templates, so a pack needs more files than that. This
    // also keeps two empty folders from passing as equal.
    EXPECT_GT(packB.size(), 716u);
    // With equal sizes, finding each name of B in A proves that the two sets of names are the
    // same.
    ASSERT_EQ(packA.size(), packB.size());
    for (const auto& [name, digest] : packB) {
        const auto other = packA.find(name);
        ASSERT_NE(other, packA.end()) << name.toStdString();
        EXPECT_EQ(other->second, digest) << name.toStdString() << " differs between runs";
    }
}
