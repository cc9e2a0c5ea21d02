/*
 * Picks the bitmap canvas scale. A usable VELUNOR_SCALE wins outright, so an override of 1 is
 * honoured, while a screen ratio of 1 is raised to 2. An override that cannot be used is reported
 * and the screen decides instead.
 */
#include "DisplayScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace DisplayScale {

std::optional<double> parseOverride(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The comparisons also turn away nan; inf is past the maximum.
    if (!ok || !(value >= kMinimum && value <= kMaximum))
        return std::nullopt;
    return value;
}

namespace {
void reportIgnoredOverride(const QString& text) {
    static std::once_flag reported;
    // One message per process, however often scale() is called and whatever text comes later.
    std::call_once(reported, [&] {
        std::fprintf(stderr,
                     "velunor: VELUNOR_SCALE=%s is ignored: the scale must be a number from %g "
                     "to %g\n",
                     text.toLocal8Bit().constData(), kMinimum, kMaximum);
    });
}
} // namespace

double scale() {
    if (!qEnvironmentVariableIsEmpty("VELUNOR_SCALE")) {
        const QString text = qEnvironmentVariable("VELUNOR_SCALE");
        if (const auto forced = parseOverride(text))
            return *forced;
        reportIgnoredOverride(text);
    }
    // Without a GUI application or a primary screen this stays 1, which the clamp turns into 2.
    double ratio = 1.0;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen())
            ratio = screen->devicePixelRatio();
    return std::clamp(ratio, 2.0, kMaximum);
}

} // namespace DisplayScale
