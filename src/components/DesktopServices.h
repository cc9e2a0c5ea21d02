#pragma once

// Phone services with no desktop counterpart. Each is a named no-op so the
// start-up sequence reads as it does on the phone.
namespace KeyboardManager {
void setEnabled(bool enabled);
void setToolbarEnabled(bool enabled);
bool isEnabled();
} // namespace KeyboardManager

namespace TrackingAuthorization {
// Asks for tracking authorisation; on the desktop nothing tracks, so nothing is asked.
void request();
} // namespace TrackingAuthorization

namespace AnalyticsPlatform {
// Configures analytics and the remote configuration platform once per process.
void configure();
bool isConfigured();
} // namespace AnalyticsPlatform
