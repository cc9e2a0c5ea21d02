/*
 * Keeps scanned codes as a list in memory, newest first, and writes the whole list to a JSON file
 * whenever it changes. The constructor loads the file; after that, adding, removing and clearing
 * edit the list and end in save(), whose error text they hand back. entries_ and encoded_ are
 * matched by position, and an empty slot in encoded_ means that entry must be encoded at the next
 * save. What load() leaves in problem_ decides whether save() may write. The indexes search()
 * answers are what the CSV and JSON exports take, and they hold only until the list next changes.
 */
#include "ScanHistory.h"

#include "platform/AtomicFile.h"
#include "platform/BoundedFile.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace {
// 10 000 entries with their small pictures come to a few tens of megabytes.
constexpr qint64 kMaxFileBytes = 256LL << 20;
} // namespace

const QString ScanHistory::kOffKey = QStringLiteral("scanHistoryOff");
const QString ScanHistory::kFileName = QStringLiteral("scanHistory.json");
const QString ScanHistory::kCamera = QStringLiteral("camera");

namespace {

// Holds the one shared instance as a pointer, so that it can be dropped and built again on the
// next use.
std::unique_ptr<ScanHistory>& standardHistory() {
    static std::unique_ptr<ScanHistory> history;
    return history;
}

// Quotes a field only when it holds a quote, a comma or a line break, and doubles the quotes
// inside: a"b,c becomes "a""b,c", while plain text passes unchanged.
QString csvField(const QString& field) {
    if (!field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char(',')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString timeText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Reads one entry of the file, or none when a required field is missing or is not a string. A
// value that is not an object turns into an empty object here, so the lookups are harmless and the
// check below refuses it.
std::optional<ScanRecord> recordFrom(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    const QJsonValue text = o.value(QLatin1String("text"));
    const QJsonValue kind = o.value(QLatin1String("kind"));
    const QJsonValue time = o.value(QLatin1String("time"));
    const QJsonValue source = o.value(QLatin1String("source"));
    if (!value.isObject() || !text.isString() || !kind.isString() || !time.isString() ||
        !source.isString())
        return std::nullopt;
    ScanRecord record;
    record.text = text.toString();
    record.kind = kind.toString();
    record.time = QDateTime::fromString(time.toString(), Qt::ISODateWithMs);
    // A time that is a string but does not parse refuses the entry too, since add() compares
    // times.
    if (!record.time.isValid())
        return std::nullopt;
    record.source = source.toString();
    // The payload and the picture are optional: a missing or non-string value reads as empty and
    // the entry is still kept.
    record.bytes = QByteArray::fromBase64(o.value(QLatin1String("bytes")).toString().toLatin1());
    record.thumbnail =
        QByteArray::fromBase64(o.value(QLatin1String("thumbnail")).toString().toLatin1());
    return record;
}

// The code's own area of the picture, grey, at most 64 pixels a side: enough to recognise
// it in a list, small enough that ten thousand stay a few megabytes.
QByteArray thumbnailOf(const DetectedCode& code) {
    if (code.picture.isNull())
        return {};
    QImage small = code.picture.convertToFormat(QImage::Format_Grayscale8);
    // Only shrinks, keeping the proportions: 200 by 100 becomes 64 by 32, and a 40 by 40 picture
    // stays as it is.
    if (small.width() > 64 || small.height() > 64)
        small = small.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    return png;
}

} // namespace

ScanHistory& ScanHistory::standard() {
    std::unique_ptr<ScanHistory>& history = standardHistory();
    if (!history)
        history =
            std::make_unique<ScanHistory>(QDir(Locations::configFolder()).filePath(kFileName));
    return *history;
}

// References obtained from standard() earlier dangle after this call.
void ScanHistory::resetStandard() {
    standardHistory().reset();
}

ScanHistory::ScanHistory(QString filePath) : path_(std::move(filePath)) {
    load();
}

void ScanHistory::remember(const DetectedCode& code, const QString& pictureName) {
    ScanHistory& history = standard();
    // Asked before the record is built, so that no thumbnail is drawn and encoded for nothing;
    // add() asks again for its direct callers.
    if (history.isOff())
        return;
    const QString problem =
        history.add(recordOf(code, pictureName.isEmpty() ? kCamera : pictureName));
    if (!problem.isEmpty())
        Log::line(QStringLiteral("The scan history could not be written:"), problem);
}

ScanRecord ScanHistory::recordOf(const DetectedCode& code, const QString& source) {
    ScanRecord record;
    record.text = code.text;
    record.kind = CodeDetector::kindName(code.kind);
    record.time = QDateTime::currentDateTimeUtc();
    record.source = source;
    record.bytes = code.bytes;
    record.thumbnail = thumbnailOf(code);
    return record;
}

void ScanHistory::load() {
    if (!QFileInfo::exists(path_))
        return;
    QString why;
    QJsonArray list;
    // Only a regular file of a sensible size is read: a device or a pipe in its place would
    // never end, and one would block the copy set aside below.
    const QFileInfo info(path_);
    // An empty file counts as read with no bytes, so it fails in the parser below and takes the
    // set-aside path instead of blocking all writing.
    const std::optional<QByteArray> bytes = info.isFile() && info.size() == 0
                                                ? std::optional(QByteArray())
                                                : BoundedFile::read(path_, kMaxFileBytes, &why);
    if (!bytes) {
        problem_ = QStringLiteral("The scan history could not be read (%1) nor set aside; it is "
                                  "left as it is and nothing new is written to it")
                       .arg(why);
        Log::line(problem_);
        return;
    }
    {
        // After a parse error the document is null and the list empty, so no entries are taken.
        // `why` keeps the first reason found and, once set, also marks the file for setting aside.
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        list = document.object().value(QLatin1String("entries")).toArray();
        if (error.error != QJsonParseError::NoError)
            why = error.errorString();
        else if (!document.isObject() ||
                 !document.object().value(QLatin1String("entries")).isArray())
            why = QStringLiteral("it holds no list of entries");
    }
    for (const QJsonValue& value : list) {
        if (std::optional<ScanRecord> record = recordFrom(value))
            entries_ << *record;
        else if (why.isEmpty())
            why = QStringLiteral("an entry has a missing or wrong field");
    }
    if (why.isEmpty())
        return;
    // What could not be read stays on disk, beside the file, for a person to look at; the
    // entries that could be read carry on.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = info.dir().filePath(
        QStringLiteral("%1-unreadable-%2.json").arg(info.completeBaseName(), stamp));
    // Two copies within the same second would share a name, so the second gets "-2", the next
    // "-3", and so on.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = info.dir().filePath(
            QStringLiteral("%1-unreadable-%2-%3.json").arg(info.completeBaseName(), stamp).arg(n));
    // A copy, not a move: the original stays in place until the next save replaces it with the
    // entries that could be read. The words "nor set aside" in the other branch are what save()
    // looks for, so the wording must change in both places together.
    if (QFile::copy(path_, aside))
        problem_ = QStringLiteral("The scan history could not be read (%1); it was kept as %2")
                       .arg(why, aside);
    else
        problem_ = QStringLiteral("The scan history could not be read (%1) nor set aside; it is "
                                  "left as it is and nothing new is written to it")
                       .arg(why);
    Log::line(problem_);
}

QString ScanHistory::save() {
    // An unreadable file that could not be set aside is never overwritten.
    if (problem_.contains(QLatin1String("nor set aside")))
        return problem_;
    // The same bytes as the whole document written compactly: an object with one array.
    encoded_.resize(entries_.size());
    QByteArray file = QByteArrayLiteral("{\"entries\":[");
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        QByteArray& entry = encoded_[i];
        if (entry.isEmpty()) {
            // The thumbnail is added here and not in toJsonObject(), which keeps pictures out of
            // the JSON export.
            const ScanRecord& record = entries_[i];
            QJsonObject o = toJsonObject(record);
            if (!record.thumbnail.isEmpty())
                o.insert(QLatin1String("thumbnail"),
                         QString::fromLatin1(record.thumbnail.toBase64()));
            entry = QJsonDocument(o).toJson(QJsonDocument::Compact);
        }
        if (i > 0)
            file += ',';
        file += entry;
    }
    file += "]}";
    Locations::ensure(QFileInfo(path_).absolutePath());
    return AtomicFile::write(path_, file);
}

bool ScanHistory::isOff() const {
    return Preferences::standard().boolValue(kOffKey);
}

void ScanHistory::setOff(bool off) {
    Preferences::standard().setBool(kOffKey, off);
}

// The list in memory changes even when the write fails; the answer then tells of the failure, and
// the next successful save includes the entry.
QString ScanHistory::add(const ScanRecord& record) {
    if (isOff())
        return {};
    if (!entries_.isEmpty()) {
        // Whole seconds are compared, so 59.9 s after the newest entry still renews it and 60 s
        // does not. Renewing moves the time forward: scans at 0, 50 and 100 s stay one entry. A
        // record older than the newest, as after the clock is set back, is added separately.
        ScanRecord& newest = entries_.first();
        if (newest.kind == record.kind && newest.text == record.text &&
            newest.source == record.source && newest.time.secsTo(record.time) < 60 &&
            newest.time <= record.time) {
            // Only the time is renewed; the first scan's bytes and thumbnail stay. The encoded
            // form holds the old time, so it is emptied to be made again.
            newest.time = record.time;
            if (!encoded_.isEmpty())
                encoded_.first().clear();
            return save();
        }
    }
    entries_.prepend(record);
    // The empty slot keeps the encoded forms in step with the entries. Any surplus at the end,
    // left when old entries are dropped below, is cut off by the resize in save().
    encoded_.prepend(QByteArray());
    while (entries_.size() > kLimit)
        entries_.removeLast();
    return save();
}

QString ScanHistory::remove(int index) {
    // An index outside the list changes nothing, writes nothing and answers no problem.
    if (index < 0 || index >= entries_.size())
        return {};
    entries_.removeAt(index);
    // The encoded list can be shorter than the entries, as right after loading, when it is empty.
    if (index < encoded_.size())
        encoded_.removeAt(index);
    return save();
}

// The file is not deleted but rewritten with an empty list.
QString ScanHistory::clear() {
    entries_.clear();
    encoded_.clear();
    return save();
}

// Blank text matches every entry, so an empty search field lists the whole history.
QList<int> ScanHistory::search(const QString& text) const {
    QList<int> found;
    const QString needle = text.trimmed();
    for (int i = 0; i < entries_.size(); ++i) {
        const ScanRecord& r = entries_[i];
        if (needle.isEmpty() || r.text.contains(needle, Qt::CaseInsensitive) ||
            r.kind.contains(needle, Qt::CaseInsensitive) ||
            r.source.contains(needle, Qt::CaseInsensitive))
            found << i;
    }
    return found;
}

QJsonObject ScanHistory::toJsonObject(const ScanRecord& record) {
    return QJsonObject{{QStringLiteral("time"), timeText(record.time)},
                       {QStringLiteral("kind"), record.kind},
                       {QStringLiteral("source"), record.source},
                       {QStringLiteral("text"), record.text},
                       {QStringLiteral("bytes"), QString::fromLatin1(record.bytes.toBase64())}};
}

// Rows follow the order of `indexes`, each of which must lie within the list. The payload bytes
// are left out, unlike in the JSON export.
QByteArray ScanHistory::toCsv(const QList<int>& indexes) const {
    QString csv = QStringLiteral("time,kind,source,text\r\n");
    for (int i : indexes) {
        const ScanRecord& r = entries_.at(i);
        csv += QStringList{csvField(timeText(r.time)), csvField(r.kind), csvField(r.source),
                           csvField(r.text)}
                   .join(QLatin1Char(',')) +
               QLatin1String("\r\n");
    }
    return csv.toUtf8();
}

// Gives a bare array, not the object with "entries" that load() expects, so an export cannot stand
// in for the history file.
QByteArray ScanHistory::toJson(const QList<int>& indexes) const {
    QJsonArray list;
    for (int i : indexes)
        list.append(toJsonObject(entries_.at(i)));
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}
