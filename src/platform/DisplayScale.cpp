#include "DisplayScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace DisplayScale {
double scale() {
    bool ok = false;
    const double forced = qEnvironmentVariable("VELUNOR_SCALE").toDouble(&ok);
    if (ok && forced > 0)
        return forced;
    double ratio = 1.0;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen())
            ratio = screen->devicePixelRatio();
    return std::max(2.0, ratio);
}
} // namespace DisplayScaleScale
