#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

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

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

QProcess* startGenerator(const QString& out) {
    auto* process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(TEMPLATEPACK_GENERATOR), {out});
    return process;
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

    std::unique_ptr<QProcess> runA(startGenerator(a)), runB(startGenerator(b));
    for (QProcess* run : {runA.get(), runB.get()}) {
        ASSERT_TRUE(run->waitForFinished(15 * 60 * 1000));
        EXPECT_EQ(run->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run->exitCode(), 0);
    }

    auto packA = digests(a);
    const auto packB = digests(b);
    for (const char* gone :
         {"frames/retired-design.png", "template/retired.gif", "data100017.json"})
        EXPECT_FALSE(packA.count(QString::fromLatin1(gone))) << gone;
    for (const char* kept : {"Info.json", "images/splash.png"})
        EXPECT_EQ(packA.erase(QString::fromLatin1(kept)), 1u) << kept;

    EXPECT_GT(packB.size(), 716u);
    ASSERT_EQ(packA.size(), packB.size());
    for (const auto& [name, digest] : packB) {
        const auto other = packA.find(name);
        ASSERT_NE(other, packA.end()) << name.toStdString();
        EXPECT_EQ(other->second, digest) << name.toStdString() << " differs between runs";
    }
}
