/*
 * Keeps typed settings in a JSON object in memory and mirrors it to one file. The constructor
 * loads the file; getters check the stored type tag before answering, and setters replace the
 * whole entry, mark the store dirty and ask for a delayed flush. Only the shared store gets that
 * timer; another store is written by an explicit flush or by its destructor.
 */
#include "Preferences.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "Dispatch.h"
#include "Locations.h"
#include "Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cmath>
#include <memory>

// Each entry is stored as {"type": ..., "value": ...} so that integers, reals
// and Booleans keep their kind across a restart (JSON numbers alone do not).
namespace {
const QString kType = QStringLiteral("type");
const QString kValue = QStringLiteral("value");
const QString kBool = QStringLiteral("bool");
const QString kInt = QStringLiteral("int");
const QString kReal = QStringLiteral("real");
const QString kText = QStringLiteral("text");
const QString kData = QStringLiteral("data");

// A function-local static, so the pointer exists whenever it is first asked for, and its
// destruction at exit runs the store's last flush.
std::unique_ptr<Preferences>& standardStore() {
    static std::unique_ptr<Preferences> store;
    return store;
}
} // namespace

Preferences& Preferences::standard() {
    auto& store = standardStore();
    if (!store)
        store = std::make_unique<Preferences>(Locations::configFolder() +
                                              QStringLiteral("/preferences.json"));
    return *store;
}

void Preferences::resetStandard() {
    // Destroying the store writes its pending changes first, so the next use reloads them.
    // References obtained from standard() earlier dangle after this.
    standardStore().reset();
}

Preferences::Preferences(QString filePath) : path_(std::move(filePath)) {
    load();
}

Preferences::~Preferences() {
    if (dirty_)
        flush();
}

void Preferences::load() {
    const QFileInfo info(path_);
    // exists() follows links and is false for a dangling one, so a link is tested separately; a
    // plain missing file just means an empty store.
    if (!info.exists() && !info.isSymLink())
        return;
    // Only a regular file of a sensible size is read: a device or named pipe in its place
    // would never end or block the start. Such a thing is left where it is.
    if (info.exists() && !info.isFile()) {
        Log::line(QStringLiteral("Preferences could not be read:"),
                  path_ + QStringLiteral(" is not a regular file"));
        return;
    }
    QString problem;
    const std::optional<QByteArray> bytes =
        BoundedFile::read(path_, BoundedFile::kMaxSettingsBytes, &problem);
    // A non-empty file within the size limit that fails to read stays in place. An empty or
    // oversized one goes on without bytes, fails to parse and is set aside below.
    if (!bytes && info.size() != 0 && info.size() <= BoundedFile::kMaxSettingsBytes) {
        Log::line(QStringLiteral("Preferences could not be read:"),
                  path_ + QStringLiteral(": ") + problem);
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.value_or(QByteArray()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Keep the unreadable file aside rather than overwrite it on the next flush; the time
        // in its name keeps one set aside earlier.
        const QString aside =
            path_ + QStringLiteral(".unreadable-") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        QString free = aside;
        // A name already taken, even by a dangling link, gets -2, then -3, and so on.
        for (int n = 2; QFileInfo::exists(free) || QFileInfo(free).isSymLink(); ++n)
            free = aside + QLatin1Char('-') + QString::number(n);
        QFile::rename(path_, free);
        Log::line(QStringLiteral("Preferences file was unreadable and was kept as"), free);
        return;
    }
    entries_ = doc.object();
}

bool Preferences::contains(const QString& key) const {
    return entries_.contains(key);
}

// A missing key yields an empty object whose type is the empty string, so absence and a wrong type
// both answer Undefined, which the callers' isDouble or isString checks turn into none.
QJsonValue Preferences::typed(const QString& key, const QString& type) const {
    const QJsonObject entry = entries_.value(key).toObject();
    if (entry.value(kType).toString() != type)
        return QJsonValue::Undefined;
    return entry.value(kValue);
}

bool Preferences::boolValue(const QString& key) const {
    const QJsonObject entry = entries_.value(key).toObject();
    const QString type = entry.value(kType).toString();
    if (type == kBool)
        return entry.value(kValue).toBool();
    // Numbers count as true unless zero: an integer 2 reads as true, a real 0.0 as false.
    if (type == kInt || type == kReal)
        return entry.value(kValue).toDouble() != 0.0;
    return false;
}

std::optional<qint64> Preferences::integerValue(const QString& key) const {
    const QJsonValue v = typed(key, kInt);
    if (!v.isDouble())
        return std::nullopt;
    // toInteger keeps all 64 bits; going through a double would round values beyond 2^53.
    return v.toInteger();
}

std::optional<double> Preferences::realValue(const QString& key) const {
    const QJsonObject entry = entries_.value(key).toObject();
    const QString type = entry.value(kType).toString();
    // Integers are accepted too and widened, whereas integerValue refuses reals.
    if (type != kReal && type != kInt)
        return std::nullopt;
    return entry.value(kValue).toDouble();
}

std::optional<QString> Preferences::textValue(const QString& key) const {
    const QJsonValue v = typed(key, kText);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> Preferences::dataValue(const QString& key) const {
    const QJsonValue v = typed(key, kData);
    if (!v.isString())
        return std::nullopt;
    return QByteArray::fromBase64(v.toString().toLatin1());
}

// The type is replaced along with the value: after setText on a key that held an integer,
// integerValue answers none.
void Preferences::set(const QString& key, const QString& type, const QJsonValue& value) {
    entries_.insert(key, QJsonObject{{kType, type}, {kValue, value}});
    dirty_ = true;
    scheduleFlush();
}

void Preferences::setBool(const QString& key, bool value) {
    set(key, kBool, value);
}
void Preferences::setInteger(const QString& key, qint64 value) {
    set(key, kInt, value);
}
void Preferences::setReal(const QString& key, double value) {
    set(key, kReal, value);
}
void Preferences::setText(const QString& key, const QString& value) {
    set(key, kText, value);
}
// JSON has no byte type, so the bytes are stored as Base64, which is plain ASCII and survives the
// Latin-1 conversions both ways.
void Preferences::setData(const QString& key, const QByteArray& value) {
    set(key, kData, QString::fromLatin1(value.toBase64()));
}

void Preferences::scheduleFlush() {
    // One timer serves a burst of changes: sets at 0 and 150 ms are both written by the flush due
    // at 200 ms. Without an application object, or off the main thread, the change just stays
    // dirty until a later flush.
    if (flushScheduled_ || standardStore().get() != this || !QCoreApplication::instance() ||
        !Dispatch::isMainThread())
        return;
    flushScheduled_ = true;
    // A store replaced by resetStandard() must not be touched by an old timer.
    const QString path = path_;
    Dispatch::onMainAfter(200, [this, path] {
        // The pointer comparison must come first: if this store is gone, path_ may not be read.
        if (standardStore().get() == this && path == path_) {
            flushScheduled_ = false;
            flush();
        }
    });
}

bool Preferences::flush() {
    if (!dirty_)
        return true;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    const QString failure =
        AtomicFile::write(path_, QJsonDocument(entries_).toJson(QJsonDocument::Indented));
    if (!failure.isEmpty()) {
        Log::line(QStringLiteral("Preferences could not be written:"), failure);
        return false;
    }
    // Cleared only after a successful write, so after a failure the next flush or the destructor
    // tries again.
    dirty_ = false;
    return true;
}
