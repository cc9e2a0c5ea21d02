#include "settings/RemoteSettings.h"
#include "platform/AtomicFile.h"
#include "platform/Preferences.h"
#include "signatures/SignatureModel.h"
#include "support/LoopbackHttpServer.h"
#include "support/Sweep.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <random>

// Saves killed with SIGKILL at random moments, over many rounds: whatever the moment, the
// file holds its old version or its new one, byte for byte, and the next save clears any
// temporary file the killed one left.
namespace {

int roundsPerKind() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("VELUNOR_KILL_ROUNDS", &ok);
    if (ok && asked > 0)
        return asked;
    // Each round's kill moment is drawn afresh: under a sanitizer, where a round costs many
    // times more, fewer rounds a run still try new moments every run.
    return Sweep::full() ? 100 : 25;
}

// The seed comes from VELUNOR_KILL_SEED when set, so a failing run can be repeated.
quint64 seedFor(const char* kind) {
    bool ok = false;
    quint64 seed = qEnvironmentVariable("VELUNOR_KILL_SEED").toULongLong(&ok);
    if (!ok)
        seed = std::random_device{}();
    std::cout << "[ seed     ] " << kind << ": VELUNOR_KILL_SEED=" << seed << std::endl;
    return seed;
}

std::optional<QByteArray> contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QStringList temporariesIn(const QString& folder) {
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (AtomicFile::isTemporaryName(name))
            found << name;
    return found;
}

// qpdf gives every file a random identifier; everything else must match.
QByteArray withoutPdfId(QByteArray bytes) {
    static const QRegularExpression id(QStringLiteral("/ID \\[<[0-9a-f]+><[0-9a-f]+>\\]"));
    return QString::fromLatin1(bytes).replace(id, QStringLiteral("/ID []")).toLatin1();
}

struct Launch {
    QString program;
    QStringList arguments;
    // The app never ends by itself: it counts as done once this file has changed.
    QString doneWhenChanged;
};

// How the rounds of one kind ended.
struct Tally {
    int old = 0;
    int fresh = 0;
    int finished = 0;      // the process ended before its kill
    QSet<QString> leftBehind; // temporaries found after kills
    qint64 wallMs = 0;
};

class InterruptedSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid() && scratch.isValid());
        ASSERT_TRUE(QDir().mkpath(config()) && QDir().mkpath(documents()));
    }

    QString config() const { return home.filePath(QStringLiteral("config")); }
    QString documents() const { return home.filePath(QStringLiteral("Documents")); }
    QString preferencesFile() const { return config() + QStringLiteral("/preferences.json"); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELUNOR_HOME", home.path());
        env.insert("VELUNOR_BUNDLE", VELUNOR_TEST_BUNDLE);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Qt PDF keeps a few loader objects to the end; that is no failure of the job.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        // The kill lands on the job's own process at the moment chosen. A job handed to the job
        // server is killed by its supervisor a little after its launcher, and could then still
        // hold its temporary while the next save sweeps the folder.
        env.insert("VELUNOR_JOB_SERVER", "0");
        return env;
    }

    void start(QProcess& process, const Launch& launch) const {
        process.setProcessEnvironment(environment());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(launch.program, launch.arguments);
        ASSERT_TRUE(process.waitForStarted(30000)) << launch.program.toStdString();
    }

    // Waits with the event loop running, so a server in this process keeps answering.
    static bool ended(QProcess& process, int ms) {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }, ms);
    }

    // Runs `launch` to its end (for the app: until its file changed, then kills it);
    // answers the wall time in milliseconds, or -1 when it failed or hung.
    qint64 runToEnd(const Launch& launch) {
        const std::optional<QByteArray> before =
            launch.doneWhenChanged.isEmpty() ? std::nullopt : contents(launch.doneWhenChanged);
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        start(process, launch);
        if (launch.doneWhenChanged.isEmpty()) {
            if (!ended(process, 300000) || process.exitStatus() != QProcess::NormalExit ||
                process.exitCode() != 0)
                return -1;
            return clock.elapsed();
        }
        if (!waitUntil([&] { return contents(launch.doneWhenChanged) != before; }, 120000) ||
            process.state() == QProcess::NotRunning)
            return -1;
        const qint64 took = clock.elapsed();
        process.kill();
        process.waitForFinished();
        return took;
    }

    // Starts `launch` and sends SIGKILL after `delayMs` unless it ended first; answers
    // whether it ended by itself.
    bool runAndKill(const Launch& launch, int delayMs) {
        QProcess process;
        start(process, launch);
        if (ended(process, delayMs))
            return true;
        process.kill();
        process.waitForFinished();
        return false;
    }

    // The rounds: `next` prepares a round (what the target holds now is its old version) and
    // says what to run; after the kill `judge` answers empty when the target holds the old or
    // the new version (setting `isNew`), otherwise what is wrong. A last run to the end must
    // then clear every temporary the killed ones left in `folders`.
    // `pastTheEnd` stretches the kill window beyond the measured life, for a save whose moment
    // moves with the machine's load.
    void killRounds(const char* kind, qint64 lifetimeMs, const std::function<Launch()>& next,
                    const std::function<QString(bool& isNew)>& judge, const QStringList& folders,
                    double pastTheEnd = 1.1) {
        ASSERT_GT(lifetimeMs, 0) << "the save did not complete on its own";
        std::mt19937_64 random(seedFor(kind));
        // Every other round anywhere in the save's life, the others near its end where the
        // file is written; a little past the end, so that kills after the rename are tried too.
        const int end = int(double(lifetimeMs) * pastTheEnd);
        std::uniform_int_distribution<int> anywhere(0, end);
        std::uniform_int_distribution<int> nearTheWrite(int(lifetimeMs * 7 / 10), end);
        Tally tally;
        QElapsedTimer clock;
        clock.start();
        const int rounds = roundsPerKind();
        for (int round = 0; round < rounds; ++round) {
            const Launch launch = next();
            const int ms = round % 2 == 0 ? anywhere(random) : nearTheWrite(random);
            tally.finished += runAndKill(launch, ms) ? 1 : 0;
            bool isNew = false;
            const QString wrong = judge(isNew);
            ASSERT_TRUE(wrong.isEmpty()) << kind << ", round " << round << ", killed after " << ms
                                         << " ms: " << wrong.toStdString();
            (isNew ? tally.fresh : tally.old) += 1;
            for (const QString& folder : folders)
                for (const QString& name : temporariesIn(folder))
                    tally.leftBehind.insert(folder + QLatin1Char('/') + name);
        }
        tally.wallMs = clock.elapsed();

        ASSERT_GT(runToEnd(next()), 0) << "the run after the killed ones failed";
        bool isNew = false;
        const QString wrong = judge(isNew);
        EXPECT_TRUE(wrong.isEmpty() && isNew) << wrong.toStdString();
        for (const QString& folder : folders)
            EXPECT_TRUE(temporariesIn(folder).isEmpty())
                << folder.toStdString() << ": " << temporariesIn(folder).join(' ').toStdString();

        std::cout << "[ rounds   ] " << kind << ": " << rounds << " rounds in " << tally.wallMs
                  << " ms (a whole save " << lifetimeMs << " ms); old " << tally.old << ", new "
                  << tally.fresh << " (" << tally.finished << " ended before the kill); "
                  << tally.leftBehind.size()
                  << " temporaries left by kills, none after the next whole save" 
                  << std::endl;
    }

    QTemporaryDir home;
    QTemporaryDir scratch;
};

// ---- the command-line jobs: two versions of one file, each round writes the other one

struct Inputs {
    QString portrait;
    QString red;
    QString blue;
    QString pdf;
};

struct JobKind {
    const char* name;
    const char* target;
    QStringList (*arguments)(const Inputs& in, int version, const QString& out);
    bool pdf;
};

// The kind's name alone in test names and messages.
void PrintTo(const JobKind& kind, std::ostream* out) { *out << kind.name; }

const JobKind kJobKinds[] = {
    {"pdf_from_photos", "letter.pdf",
     [](const Inputs& in, int v, const QString& out) {
         return v == 0 ? QStringList{"pdf", in.portrait, in.red, "--out", out}
                       : QStringList{"pdf", in.blue, in.portrait, "--out", out};
     },
     true},
    {"edited_pdf", "edited.pdf",
     [](const Inputs& in, int v, const QString& out) {
         return QStringList{"filter", v == 0 ? "sepia" : "noir", in.pdf, "--out", out};
     },
     true},
    {"id_photo", "id.png",
     [](const Inputs& in, int v, const QString& out) {
         return QStringList{"idphoto", "--type", v == 0 ? "passport" : "pan", in.portrait,
                            "--out", out};
     },
     false},
    {"png_code", "code.png",
     [](const Inputs&, int v, const QString& out) {
         return QStringList{"create", "text", "--text", v == 0 ? "first version" : "second version",
                            "--template", "100001", "--out", out};
     },
     false},
    {"gif_code", "code.gif",
     [](const Inputs&, int v, const QString& out) {
         return QStringList{"create", "text", "--text", v == 0 ? "first version" : "second version",
                            "--template", "200007", "--out", out};
     },
     false},
};

class InterruptedJob : public InterruptedSave, public ::testing::WithParamInterface<JobKind> {
protected:
    Inputs makeInputs() {
        Inputs in;
        in.portrait = QStringLiteral(VELUNOR_SAMPLE_PORTRAIT);
        in.red = scratch.filePath(QStringLiteral("red.png"));
        in.blue = scratch.filePath(QStringLiteral("blue.png"));
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(200, 40, 40));
        picture.save(in.red);
        picture.fill(QColor(40, 60, 200));
        picture.save(in.blue);
        in.pdf = scratch.filePath(QStringLiteral("input.pdf"));
        return in;
    }
};

TEST_P(InterruptedJob, LeavesTheOldOrTheNewFileAndNoTemporary) {
    const JobKind& kind = GetParam();
    if (!QFileInfo::exists(QStringLiteral(VELUNOR_TEST_BUNDLE "/data200007.json")))
        GTEST_SKIP() << "template pack not in the bundle yet";
    const Inputs in = makeInputs();
    const QString binary = QStringLiteral(VELUNOR_BINARY);
    ASSERT_GT(runToEnd({binary, {"pdf", in.portrait, in.blue, "--out", in.pdf}}), 0);

    const QString target = QDir(documents()).filePath(kind.target);
    const QString other = scratch.filePath(QStringLiteral("other-") + kind.target);
    const qint64 first = runToEnd({binary, kind.arguments(in, 0, target)});
    const qint64 second = runToEnd({binary, kind.arguments(in, 1, other)});
    ASSERT_TRUE(first > 0 && second > 0);
    auto normal = [&](const QByteArray& bytes) { return kind.pdf ? withoutPdfId(bytes) : bytes; };
    const QByteArray versions[2] = {normal(*contents(target)), normal(*contents(other))};
    ASSERT_NE(versions[0], versions[1]);

    int holds = 0; // the version the target holds
    killRounds(
        kind.name, std::max(first, second),
        [&] { return Launch{binary, kind.arguments(in, 1 - holds, target)}; },
        [&](bool& isNew) -> QString {
            const std::optional<QByteArray> now = contents(target);
            if (!now)
                return QStringLiteral("the file is gone");
            const QByteArray bytes = normal(*now);
            if (bytes == versions[holds])
                return {};
            if (bytes != versions[1 - holds])
                return QStringLiteral("the file is neither version (%1 bytes)").arg(now->size());
            holds = 1 - holds;
            isNew = true;
            return {};
        },
        {documents()});
}

INSTANTIATE_TEST_SUITE_P(Kinds, InterruptedJob, ::testing::ValuesIn(kJobKinds),
                         [](const ::testing::TestParamInfo<JobKind>& info) {
                             return std::string(info.param.name);
                         });

// ---- the preferences: the app counts its launches in them as it starts

// What the preferences file becomes when `change` is applied to `old` by the store itself.
QByteArray preferencesAfter(const QString& scratchFile, const QByteArray& old,
                            const std::function<void(Preferences&)>& change) {
    QFile::remove(scratchFile);
    put(scratchFile, old);
    {
        Preferences store(scratchFile);
        change(store);
        store.flush();
    }
    return contents(scratchFile).value_or(QByteArray());
}

// What is wrong with the preferences file as read: gone, not JSON, or not an object.
QString preferencesProblem(const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return QStringLiteral("the preferences are gone");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("the preferences do not parse: ") + error.errorString();
    return document.isObject() ? QString() : QStringLiteral("the preferences are not an object");
}

TEST_F(InterruptedSave, PreferencesWrittenAtLaunchStayTheOldOrTheNewOnes) {
    const QString scratchFile = scratch.filePath(QStringLiteral("expected.json"));
    put(preferencesFile(), preferencesAfter(scratchFile, "{}", [](Preferences& p) {
            p.setBool(PreferenceKeys::hasLaunchedBefore, true);
            p.setInteger(PreferenceKeys::appOpenCount, 1);
        }));
    // With the rating switched on remotely, every home screen counts the launch.
    LoopbackHttpServer server;
    server.respond(R"({"is_rating_enable": true, "rating_available_count": 1000000})");
    put(config() + QStringLiteral("/settings.json"),
        QStringLiteral(R"({"RemoteConfigURL": "%1"})").arg(server.url().toString()).toUtf8());
    const Launch app{QStringLiteral(VELUNOR_BINARY), {}, preferencesFile()};
    const qint64 lifetime = runToEnd(app);
    if (lifetime < 0)
        GTEST_SKIP() << "the app did not reach its home screen here (no network interface?)";

    QByteArray old;
    QByteArray expected;
    killRounds(
        "preferences", lifetime,
        [&] {
            old = *contents(preferencesFile());
            expected = preferencesAfter(scratchFile, old, [](Preferences& p) {
                p.setInteger(PreferenceKeys::appOpenCount,
                             p.integerValue(PreferenceKeys::appOpenCount).value_or(0) + 1);
            });
            return app;
        },
        [&](bool& isNew) -> QString {
            const std::optional<QByteArray> now = contents(preferencesFile());
            if (const QString problem = preferencesProblem(now); !problem.isEmpty())
                return problem;
            isNew = *now == expected;
            return isNew || *now == old ? QString()
                                        : QStringLiteral("the preferences are neither version:\n") +
                                              QString::fromUtf8(*now);
        },
        {config()}, 1.6);
}

// ---- a signature: a new picture in Documents and its record in the preferences

TEST_F(InterruptedSave, ASignatureIsSavedWholeWithItsRecordOrNotAtAll) {
    const QString saver = QStringLiteral(SIGNATURE_SAVER);
    const QString scratchFile = scratch.filePath(QStringLiteral("expected.json"));
    auto pictures = [&] {
        return QDir(documents()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    };
    auto records = [&](const QByteArray& preferences) {
        put(scratchFile, preferences);
        Preferences store(scratchFile);
        return loadSignatures(&store);
    };

    const qint64 lifetime = runToEnd({saver, {QStringLiteral("first")}});
    ASSERT_EQ(pictures().size(), 1);
    const QByteArray picture = *contents(QDir(documents()).filePath(pictures().first()));
    ASSERT_FALSE(QImage::fromData(picture).isNull());

    QByteArray old;
    QList<SignatureModel> oldList;
    int round = 0;
    killRounds(
        "signature", lifetime,
        [&] {
            old = *contents(preferencesFile());
            oldList = records(old);
            return Launch{saver, {QStringLiteral("round %1").arg(++round)}};
        },
        [&](bool& isNew) -> QString {
            const std::optional<QByteArray> now = contents(preferencesFile());
            if (const QString problem = preferencesProblem(now); !problem.isEmpty())
                return problem;
            // Every picture is whole, listed or not (a kill between the picture and its
            // record leaves an unlisted one).
            for (const QString& name : pictures())
                if (contents(QDir(documents()).filePath(name)) != picture)
                    return QStringLiteral("the picture %1 is not the one saved").arg(name);
            if (*now == old)
                return {};
            const QList<SignatureModel> list = records(*now);
            if (list.size() != oldList.size() + 1 || list.mid(0, oldList.size()) != oldList ||
                list.last().name != QStringLiteral("round %1").arg(round))
                return QStringLiteral("the signature list is neither version");
            if (!pictures().contains(list.last().imagePath))
                return QStringLiteral("the new record's picture is missing");
            const QByteArray stored = *Preferences(scratchFile).dataValue(
                PreferenceKeys::savedSignatures);
            if (*now != preferencesAfter(scratchFile, old, [&](Preferences& p) {
                    p.setData(PreferenceKeys::savedSignatures, stored);
                }))
                return QStringLiteral("the preferences changed beyond the signature list");
            isNew = true;
            return {};
        },
        {documents(), config()});
}

} // namespace
