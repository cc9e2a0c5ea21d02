#pragma once

#include "platform/CodeDetector.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>

// One code acted on in the window.
struct ScanRecord {
    QString text;
    QString kind;   // as CodeDetector::kindName gives it
    QDateTime time; // UTC
    // "camera", or the name of the picture file the code was read from.
    QString source;
    QByteArray bytes;     // the payload as the symbol holds it
    QByteArray thumbnail; // a small PNG of the code; may be empty
};

// The codes acted on, newest first, kept in one JSON file in the configuration folder.
// Each change replaces the file atomically, so after a crash it reads back whole. A file
// that cannot be read is set aside under a name with the time in it (never overwritten)
// and said in `problem()`. Main thread only.
class ScanHistory {
public:
    static constexpr int kLimit = 10'000;
    // The preference that keeps no history at all (false or absent: keep it).
    static const QString kOffKey;
    static const QString kFileName;
    static const QString kCamera;

    // The history of this process, in the configuration folder.
    static ScanHistory& standard();
    // Forgets `standard()`'s state so its next use reads the file again (for tests).
    static void resetStandard();

    explicit ScanHistory(QString filePath);

    // Keeps `code`, just acted on in a scanner, in the standard history: read from the
    // picture named `pictureName`, or from the camera when that is empty.
    static void remember(const DetectedCode& code, const QString& pictureName);

    // The record of `code` read from `source` (kCamera or a picture's file name), now.
    static ScanRecord recordOf(const DetectedCode& code, const QString& source);

    const QList<ScanRecord>& entries() const { return entries_; }
    // Indexes of the entries whose text, kind or source holds `text` (any case), newest first.
    QList<int> search(const QString& text) const;

    // Adds `record` as the newest unless history is off. The same code from the same source
    // within a minute of the newest entry renews that entry instead of adding another (a code
    // held in front of the camera is one scan). The oldest go past kLimit. Answers the write's
    // problem, empty when all went well or nothing was to be written.
    QString add(const ScanRecord& record);
    QString remove(int index);
    QString clear();

    bool isOff() const;
    void setOff(bool off);

    // RFC 4180 CSV (CRLF line ends, UTF-8, a header row) and a JSON array of objects.
    QByteArray toCsv(const QList<int>& indexes) const;
    QByteArray toJson(const QList<int>& indexes) const;
    static QJsonObject toJsonObject(const ScanRecord& record);

    // Why the file could not be read and where it was set aside; empty when it was read.
    QString problem() const { return problem_; }
    QString filePath() const { return path_; }

private:
    void load();
    QString save();

    QString path_;
    QList<ScanRecord> entries_;
    // Each entry as it stands in the file, kept beside it so that a change writes the file
    // without encoding ten thousand unchanged entries again; empty until first needed.
    mutable QList<QByteArray> encoded_;
    QString problem_;
};
