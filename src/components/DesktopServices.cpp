/*
 * Records switches for phone services in process-wide atomic flags, which start out false and can
 * be touched from several threads without a lock; no call here starts a service.
 */
#include "DesktopServices.h"

#include <atomic>

namespace {
std::atomic<bool> keyboardEnabled{false};
std::atomic<bool> toolbarEnabled{false};
std::atomic<bool> analyticsConfigured{false};
} // namespace

namespace KeyboardManager {
void setEnabled(bool enabled) { keyboardEnabled = enabled; }
void setToolbarEnabled(bool enabled) { toolbarEnabled = enabled; }
bool isEnabled() { return keyboardEnabled; }
} // namespace KeyboardManager

namespace TrackingAuthorization {
void request() {}
} // namespace TrackingAuthorization

namespace AnalyticsPlatform {
void configure() { analyticsConfigured = true; }
bool isConfigured() { return analyticsConfigured; }
} // namespace AnalyticsPlatform
