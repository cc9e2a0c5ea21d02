/*
 * Asks the store for this app's published version and compares it with the installed one.
 * checkStoreVersion wraps fetchStoreVersion, which builds the request, hands it to RemoteRead and
 * returns at once; the answer then passes through storeVersionIn and isNewerVersion. Failures
 * travel as text beside an empty optional until checkStoreVersion logs them and reports the app as
 * up to date. The network manager is the one object shared between lookups.
 */
#include "AppUpdate.h"

#include "platform/AppInfo.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/RemoteRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <variant>

namespace AppUpdate {

// The values are matched to the fields by position and are all strings, so a changed order here or
// in the struct would still compile.
BundleInfo BundleInfo::current() {
    return {AppInfo::value(AppInfo::DisplayName), AppInfo::value(AppInfo::ShortVersion),
            AppInfo::value(AppInfo::BundleIdentifier), AppInfo::value(AppInfo::StoreLookupURL)};
}

namespace {

// Created on first use and kept for the life of the process. It is not deleted at exit, so its
// destructor does not run after the application object is gone.
QNetworkAccessManager& network() {
    static QNetworkAccessManager* manager = new QNetworkAccessManager;
    return *manager;
}

QString describe(VersionError error) {
    return error == VersionError::invalidResponse ? QStringLiteral("invalidResponse")
                                                  : QStringLiteral("invalidBundleInfo");
}

} // namespace

// Expects an answer shaped like {"results": [{"version": "1.4"}]}, which gives "1.4" at index 0.
// An empty results list gives "invalidResponse" at index 1, and text that is not JSON gives the
// parser's own message there.
std::variant<QString, QString> storeVersionIn(const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(body, &parseError);
    // Both alternatives are QString, so the index has to be named; the type alone could not tell a
    // version from an error.
    if (parseError.error != QJsonParseError::NoError)
        return std::variant<QString, QString>(std::in_place_index<1>, parseError.errorString());
    // A missing key, a wrong type or an empty array yields an undefined or empty value at that
    // step instead of failing, so the whole chain can run before the checks below.
    const QJsonValue version = json.object()
                                   .value(QStringLiteral("results"))
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value(QStringLiteral("version"));
    if (!json.isObject() || json.object().value(QStringLiteral("results")).toArray().isEmpty() ||
        !version.isString())
        return std::variant<QString, QString>(std::in_place_index<1>,
                                              describe(VersionError::invalidResponse));
    return std::variant<QString, QString>(std::in_place_index<0>, version.toString());
}

bool isNewerVersion(const QString& store, const QString& installed) {
    const QStringList a = store.trimmed().split(QLatin1Char('.'));
    const QStringList b = installed.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        // The shorter version is padded with zeros: "1.2.1" against "1.2" compares 1 with 0 in the
        // third place and is newer.
        const QString x = a.value(i, QStringLiteral("0"));
        const QString y = b.value(i, QStringLiteral("0"));
        bool xNumber = false, yNumber = false;
        const qulonglong xv = x.toULongLong(&xNumber), yv = y.toULongLong(&yNumber);
        if (xNumber && yNumber) {
            // The first differing part decides; equal parts, numeric or text, move on to the next.
            if (xv != yv)
                return xv > yv;
        } else if (x != y) {
            // A part that is not a number ("1.2-beta") is compared as text.
            return x > y;
        }
    }
    return false;
}

bool fetchStoreVersion(const BundleInfo& info, QObject* context, FetchCompletion completion) {
    // The display name is not needed for the lookup, so it is checked only in checkStoreVersion.
    if (info.version.isEmpty() || info.bundleId.isEmpty())
        return false;
    QUrl address(info.lookupEndpoint);
    // The scheme is tested separately because a relative address such as "lookup/app" counts as
    // valid for QUrl.
    if (info.lookupEndpoint.isEmpty() || !address.isValid() || address.scheme().isEmpty())
        return false;
    // Starts from the query already in the address, so its parameters survive: "?country=de" gains
    // "&bundleId=..." instead of being replaced.
    QUrlQuery query(address);
    query.addQueryItem(QStringLiteral("bundleId"), info.bundleId);
    address.setQuery(query);

    // Copied because the caller's info may be gone by the time the answer arrives.
    const QString installed = info.version;
    RemoteRead::get(network(), QNetworkRequest(address), RemoteRead::Limits{}, context,
                    [installed, completion = std::move(completion)](RemoteRead::Answer answer) {
                        if (!answer.body) {
                            completion(std::nullopt, answer.error);
                            return;
                        }
                        // Handled before parsing, so an empty body is reported as an invalid
                        // response and not as a JSON syntax error.
                        if (answer.body->isEmpty()) {
                            completion(std::nullopt, describe(VersionError::invalidResponse));
                            return;
                        }
                        const auto found = storeVersionIn(*answer.body);
                        if (found.index() == 1) {
                            completion(std::nullopt, std::get<1>(found));
                            return;
                        }
                        const QString store = std::get<0>(found);
                        Log::line(store, installed);
                        completion(isNewerVersion(store, installed), QString());
                    });
    // Says only that the request was started; its outcome arrives through the completion.
    return true;
}

void checkStoreVersion(const BundleInfo& info, QObject* context,
                       std::function<void(bool upToDate, const QString& displayName)> completion) {
    if (info.displayName.isEmpty())
        return;
    const QString name = info.displayName;
    // Becomes null when the context is destroyed. It is tested inside the queued block, since the
    // context can still go away between queueing and running. A null context therefore means the
    // completion is not called.
    QPointer<QObject> weak(context);
    fetchStoreVersion(info, context,
                      [weak, name, completion](std::optional<bool> update, QString error) {
                          Dispatch::onMain([weak, name, completion, update, error] {
                              if (!weak)
                                  return;
                              if (!update) {
                                  Log::line(error);
                                  completion(true, name);
                                  return;
                              }
                              Log::line(*update ? QStringLiteral("true") : QStringLiteral("false"));
                              // The fetch answers "is there an update", the caller wants "is it up
                              // to date", hence the negation.
                              completion(!*update, name);
                          });
                      });
}

} // namespace AppUpdate
