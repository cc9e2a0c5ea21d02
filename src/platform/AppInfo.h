#pragma once

#include <QString>

// Bundle information and the addresses the application talks to. Values come
// from the bundle's Info.json and can be overridden by "settings.json" in the
// user's configuration folder.
namespace AppInfo {

inline constexpr const char* RemoteConfigURL = "RemoteConfigURL";
inline constexpr const char* StoreLookupURL = "StoreLookupURL";
inline constexpr const char* StorePageURL = "StorePageURL";
inline constexpr const char* StoreReviewURL = "StoreReviewURL";
inline constexpr const char* TermsURL = "TermsURL";
inline constexpr const char* PrivacyURL = "PrivacyURL";
inline constexpr const char* AdServerURL = "AdServerURL";
inline constexpr const char* BundleIdentifier = "CFBundleIdentifier";
inline constexpr const char* ShortVersion = "CFBundleShortVersionString";
inline constexpr const char* DisplayName = "CFBundleDisplayName";

// The text value of `key`; empty when neither file sets it. A settings file
// that cannot be read, or a value in it that is not text, is logged with the
// reason and the bundle's value is used instead.
QString value(const char* key);

} // namespace AppInfo
