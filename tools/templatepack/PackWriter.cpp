/*
 * Brings a folder on disk into line with a finished PackPlan. writePack first makes the folders,
 * then deletes what the plan no longer names, writes the JSON files one after another, and lastly
 * draws the pictures in parallel. Workers share only read-only plan data and report by return
 * value, so the result needs no lock. A failed file is noted and the run goes on; only an
 * uncreatable root ends it early.
 */
#include "PackWriter.h"

#include "components/GifCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include "platform/ParallelMap.h"
#include <atomic>

namespace {

// Folders that are both created before writing and swept for stale files. A PNG planned under a
// folder missing from here could not be opened, since QSaveFile creates no directories.
const QStringList kPictureFolders = {QStringLiteral("frames"), QStringLiteral("backgrounds"),
                                     QStringLiteral("logos"), QStringLiteral("eyes"),
                                     QStringLiteral("template")};

QString templateFileName(qint64 number) {
    return QStringLiteral("data%1.json").arg(number);
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves the earlier file as it was. `error` is set on failure only.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

// The ordered JSON type keeps keys in the order the plan inserted them, so equal plans give equal
// bytes.
QByteArray jsonBytes(const nlohmann::ordered_json& value) {
    return QByteArray::fromStdString(value.dump(2) + "\n");
}

// Compares by name, not content: a file the plan still names stays until its new version replaces
// it.
void removeStaleFiles(const PackPlan& plan, const QString& root) {
    QSet<QString> wanted;
    for (const auto& [path, unused] : plan.pictures)
        wanted.insert(path);
    for (const QString& folder : kPictureFolders) {
        QDirIterator it(root + QLatin1Char('/') + folder, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Plan keys are relative to the root with forward slashes, so
            // root/frames/card-ocean-scan.png must become "frames/card-ocean-scan.png" before the
            // lookup.
            if (!wanted.contains(QDir(root).relativeFilePath(file)))
                QFile::remove(file);
        }
    }
    // Anchored at both ends, so template_id.json and tab.json never match and stay. "data12.json"
    // captures 12 and goes only if the plan has no template 12.
    static const QRegularExpression templateFile(QStringLiteral("^data(-?\\d+)\\.json$"));
    for (const QString& name : QDir(root).entryList(QDir::Files)) {
        const auto match = templateFile.match(name);
        if (match.hasMatch() && !plan.templates.count(match.captured(1).toLongLong()))
            QFile::remove(root + QLatin1Char('/') + name);
    }
}

// Points into the plan's map instead of copying, so the plan must outlive the jobs.
struct PictureJob {
    QString path;
    const Picture* picture;
};

// Runs on several threads at once and works only on its job and locals. An empty string means
// success.
QString writePicture(const PictureJob& job, const QString& root) {
    const QString full = root + QLatin1Char('/') + job.path;
    QString error;
    if (const auto* gif = std::get_if<AnimatedBackground>(job.picture)) {
        std::vector<GifFrame> frames;
        for (QImage& image : drawAnimation(gif->motion, palette(gif->palette)))
            frames.push_back({std::move(image), kAnimationDelayMs});
        GifWriteOptions options;
        options.loopCount = 0;
        // Speed 8 quantises three to four times faster than the default for a
        // barely visible difference on these soft pastel scenes.
        options.speed = 8;
        if (!GifCodec::write(full, frames, options, &error))
            return full + QStringLiteral(": ") + error;
        return {};
    }
    const QImage image = drawPicture(*job.picture);
    QSaveFile file(full);
    // The commit comes last, so a picture that fails to encode never replaces the one already
    // there.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return full + QStringLiteral(": cannot write PNG ") + file.errorString();
    return {};
}

} // namespace

// std::visit needs an overload for each alternative, so a new Picture kind without one fails to
// compile. An animation yields its first frame as a still; writePicture handles animations before
// calling this.
QImage drawPicture(const Picture& picture) {
    struct Draw {
        QImage operator()(const FramePicture& f) const {
            return drawFrame(f.design, palette(f.palette), f.caption, f.icon);
        }
        QImage operator()(const BackgroundPicture& b) const {
            return drawBackground(b.pattern, palette(b.palette));
        }
        QImage operator()(const LogoPicture& l) const {
            return drawLogo(l.icon, palette(l.palette), l.shape);
        }
        QImage operator()(const EyePicture& e) const {
            return drawEye(e.style, palette(e.palette));
        }
        QImage operator()(const AnimatedBackground& a) const {
            return drawAnimation(a.motion, palette(a.palette)).front();
        }
    };
    return std::visit(Draw{}, picture);
}

PackWriteResult writePack(const PackPlan& plan, const QString& root) {
    PackWriteResult result;
    QDir dir;
    if (!dir.mkpath(root)) {
        result.errors << QStringLiteral("cannot create ") + root;
        return result;
    }
    for (const QString& folder : kPictureFolders)
        dir.mkpath(root + QLatin1Char('/') + folder);
    removeStaleFiles(plan, root);

    QString error;
    // The captured `error` is reused for each file, which works because these writes all run on
    // the calling thread.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        if (!writeBytes(root + QLatin1Char('/') + name, bytes, &error))
            result.errors << error;
    };
    for (const auto& [number, record] : plan.templates)
        write(templateFileName(number), jsonBytes(record));
    write(QStringLiteral("template_id.json"), jsonBytes(plan.templateList));
    write(QStringLiteral("tab.json"), jsonBytes(plan.categories));

    // GIFs take longest; starting them first keeps every thread busy to the end.
    std::vector<PictureJob> jobs;
    // Two passes over the same map split the jobs without copying. The loop variable must stay a
    // reference, or `&picture` would point at a temporary.
    for (const auto& [path, picture] : plan.pictures)
        if (std::holds_alternative<AnimatedBackground>(picture))
            jobs.push_back({path, &picture});
    for (const auto& [path, picture] : plan.pictures)
        if (!std::holds_alternative<AnimatedBackground>(picture))
            jobs.push_back({path, &picture});
    // One string comes back per job, empty ones included, hence the filter below.
    const QStringList failures = Dispatch::mapped<QStringList>(
        jobs, [&root](const PictureJob& job) { return writePicture(job, root); });
    for (const QString& failure : failures)
        if (!failure.isEmpty())
            result.errors << failure;

    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    QSet<QString> ours;
    for (const auto& [path, unused] : plan.pictures)
        ours.insert(path);
    for (const auto& [number, unused] : plan.templates)
        ours.insert(templateFileName(number));
    ours << QStringLiteral("template_id.json") << QStringLiteral("tab.json");
    // Totals come from planned names found on disk, so foreign files in the root are left out.
    for (const QString& name : ours) {
        const QFileInfo info(root + QLatin1Char('/') + name);
        if (info.exists()) {
            ++result.files;
            result.bytes += info.size();
        }
    }
    result.ok = result.errors.isEmpty();
    return result;
}
