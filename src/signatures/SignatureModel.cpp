/*
 * Turns the signature list into JSON and back, keeps it in the preferences, and finds each
 * record's PNG in the Documents folder. Saving first tries to decode the old bytes, puts
 * unreadable ones into a file of their own, and then writes the new list whole. Loading and
 * removing a picture both go through imageFile, which checks the path at that moment, because
 * decoding accepts any text as a path.
 */
#include "SignatureModel.h"

#include "settings/RemoteSettings.h"
#include "platform/AtomicFile.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/PictureBytes.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cmath>

namespace {

// Dates are kept as seconds from this moment, as the list has always been written.
const QDateTime& referenceDate() {
    // Built on first use and shared from then on. Writing and reading must count from the same
    // moment, or stored dates would shift.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

// Milliseconds are kept as the fraction: 90,500 ms after the reference becomes 90.5.
double secondsSinceReference(const QDateTime& date) {
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

std::optional<QDateTime> dateFromSeconds(double seconds) {
    // Beyond a few hundred million years QDateTime cannot hold it.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13)
        return std::nullopt;
    // The limit above keeps the product within 1e16, which fits a qint64. Rounding matters: 1.005
    // * 1000 comes out just below 1005, and cutting it off would lose a millisecond.
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

Preferences& storeOrStandard(Preferences* store) {
    return store ? *store : Preferences::standard();
}

} // namespace

namespace SignatureFiles {

QByteArray encode(const QList<SignatureModel>& list) {
    QJsonArray array;
    for (const SignatureModel& record : list) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), record.name);
        object.insert(QStringLiteral("imagePath"), record.imagePath);
        object.insert(QStringLiteral("date"), secondsSinceReference(record.date));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// One bad entry rejects the whole list, so a partly read list is never taken for the full one. An
// empty array is a valid empty list, which saveSignatures tells apart from no result.
std::optional<QList<SignatureModel>> decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<SignatureModel> list;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        const QJsonValue imagePath = object.value(QStringLiteral("imagePath"));
        const QJsonValue date = object.value(QStringLiteral("date"));
        if (!name.isString() || !imagePath.isString() || !date.isDouble())
            return std::nullopt;
        const std::optional<QDateTime> when = dateFromSeconds(date.toDouble());
        if (!when)
            return std::nullopt;
        list.append(SignatureModel{name.toString(), imagePath.toString(), *when});
    }
    return list;
}

// "A.png" passes, while "../A.png", "x\A.png" and an empty name do not. The backslash counts as a
// separator on every platform.
bool isBareFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

std::optional<QString> imageFile(const SignatureModel& record) {
    if (!isBareFileName(record.imagePath))
        return std::nullopt;
    // Existence is not checked here; callers find out when they open or remove the file.
    return QDir(Locations::documentsFolder()).filePath(record.imagePath);
}

std::optional<QImage> loadImage(const SignatureModel& record) {
    const std::optional<QString> path = imageFile(record);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImage image = QImage::fromData(PictureBytes::withIntactPngEnd(file.readAll()));
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(1.0);
    return image;
}

QString setAside(const QByteArray& bytes) {
    const QString folder = Locations::ensure(Locations::configFolder());
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path =
        QDir(folder).filePath(QStringLiteral("savedSignatures-unreadable-%1.json").arg(stamp));
    // The stamp counts whole seconds, so a second list set aside within the same second would get
    // the same name. It ends in "-2" instead, the next in "-3", and the earlier file is kept.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(
            QStringLiteral("savedSignatures-unreadable-%1-%2.json").arg(stamp).arg(n));
    const QString problem = AtomicFile::write(path, bytes);
    if (!problem.isEmpty()) {
        Log::line(QStringLiteral("❌ Unreadable signature list could not be set aside:"), problem);
        return {};
    }
    Log::line(QStringLiteral("ℹ️ Unreadable signature list set aside in"), path);
    return path;
}

bool removeImage(const SignatureModel& record) {
    const std::optional<QString> path = imageFile(record);
    return path && QFile::remove(*path);
}

} // namespace SignatureFiles

QList<SignatureModel> loadSignatures(Preferences* store) {
    const std::optional<QByteArray> data =
        storeOrStandard(store).dataValue(PreferenceKeys::savedSignatures);
    if (!data)
        return {};
    return SignatureFiles::decode(*data).value_or(QList<SignatureModel>{});
}

void saveSignatures(const QList<SignatureModel>& list, Preferences* store) {
    Preferences& preferences = storeOrStandard(store);
    // A stored list that cannot be read showed as empty; before it is replaced its bytes are
    // kept in a file of their own, so a damaged or newer list is never silently lost.
    const std::optional<QByteArray> old = preferences.dataValue(PreferenceKeys::savedSignatures);
    // Decoding serves only as a test here. Empty bytes would fail it too, but they hold nothing
    // worth keeping. This has to come before setData, which replaces the old value.
    if (old && !old->isEmpty() && !SignatureFiles::decode(*old))
        SignatureFiles::setAside(*old);
    preferences.setData(PreferenceKeys::savedSignatures, SignatureFiles::encode(list));
}
