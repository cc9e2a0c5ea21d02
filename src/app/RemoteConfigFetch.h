#pragma once

#include <functional>

class RemoteConfigClient;

// Fetches the configuration (expiration 0) and, on success, applies it to
// `RemoteSettings::shared()` and the tap counter. `done(true)` on success.
void fetchAndApplyRemoteConfig(RemoteConfigClient& client, std::function<void(bool)> done);
// The apply step on its own, for a fetch that succeeded.
void applyRemoteConfig(RemoteConfigClient& client);
