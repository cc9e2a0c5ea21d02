#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <functional>
#include <optional>

class Preferences;

// What the signature library hands its opener when a signature is picked: the picture as
// saved (cropped, transparent, scale 1). An opener sets it on "MySignatureVC" as the
// property "signatureCallback" (QVariant::fromValue) before pushing the screen.
using SignatureCallback = std::function<void(const QImage&)>;
Q_DECLARE_METATYPE(SignatureCallback)

// One saved signature: a transparent PNG in the Documents folder and its record.
struct SignatureModel {
    QString name;      // what the user called it; shown with ".png" after it
    QString imagePath; // the PNG's bare file name inside the Documents folder
    QDateTime date;    // when it was saved

    bool operator==(const SignatureModel&) const = default;
};

// The list kept under "savedSignatures": compact JSON, oldest first, dates as seconds
// since 2001-01-01 00:00:00 UTC. A missing value or any decoding error reads as an empty
// list, without a message; saving replaces the value, and an unreadable value is set aside
// first (SignatureFiles::setAside).
// Without a store, the process's standard one is used.
QList<SignatureModel> loadSignatures(Preferences* store = nullptr);
void saveSignatures(const QList<SignatureModel>& list, Preferences* store = nullptr);

namespace SignatureFiles {

// The JSON form of the list and back; decoding answers none on any error.
QByteArray encode(const QList<SignatureModel>& list);
std::optional<QList<SignatureModel>> decode(const QByteArray& json);

// Whether `name` is a bare file name that stays inside its folder (no separator, not
// "." or ".."): a record pointing anywhere else is never opened or deleted.
bool isBareFileName(const QString& name);

// The PNG of a record in the Documents folder, or none when its imagePath is not a bare
// file name.
std::optional<QString> imageFile(const SignatureModel& record);

// The record's picture as saved (the cropped, transparent PNG, at scale 1); none when the
// path is refused, or the file is missing or cannot be decoded.
std::optional<QImage> loadImage(const SignatureModel& record);

// Keeps the bytes of a stored list that cannot be read in the configuration folder
// ("savedSignatures-unreadable-<time>.json"); answers the file, or empty when it failed.
QString setAside(const QByteArray& bytes);

// Removes the record's PNG; false when the path is refused or removal failed.
bool removeImage(const SignatureModel& record);

} // namespace SignatureFiles
