#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

class QObject;

// The store version check: looks this app up in the store (an HTTP GET answered in JSON)
// and says whether the store holds a newer version.
namespace AppUpdate {

enum class VersionError { invalidResponse, invalidBundleInfo };

// What the check reads from the bundle information and settings.
struct BundleInfo {
    QString displayName;    // "CFBundleDisplayName"
    QString version;        // "CFBundleShortVersionString"
    QString bundleId;       // "CFBundleIdentifier"
    QString lookupEndpoint; // the "StoreLookupURL" setting
    static BundleInfo current();
};

// (update available, none) or (none, what went wrong).
using FetchCompletion = std::function<void(std::optional<bool> updateAvailable, QString error)>;

// Starts the lookup; false (and no completion) when the bundle information or the lookup
// address is missing. The completion runs on the main thread unless `context` is gone.
bool fetchStoreVersion(const BundleInfo& info, QObject* context, FetchCompletion completion);

// Runs the lookup and calls `completion(upToDate, displayName)` on the main queue; a failed
// lookup counts as up to date. Nothing is called when the display name is missing or the
// lookup cannot start.
void checkStoreVersion(const BundleInfo& info, QObject* context,
                       std::function<void(bool upToDate, const QString& displayName)> completion);

// Whether `store` is a later version than `installed`, compared number by number
// ("1.10" is later than "1.9"; "1.2" and "1.2.0" are the same version).
bool isNewerVersion(const QString& store, const QString& installed);

// The store's version from a lookup answer (index 0), or the error to report (index 1).
std::variant<QString, QString> storeVersionIn(const QByteArray& body);

} // namespace AppUpdate
