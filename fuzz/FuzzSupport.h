#pragma once

#include <QByteArray>
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Shared set-up of the fuzz targets: one offscreen application for the process
// (Qt's image plugins, fonts, PDF and the screens need it), and input bytes as a QByteArray.
namespace Fuzz {

inline void ensureApplication() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's own warnings about broken files would flood the fuzzer's output.
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false;qt.*=false");
        static int argc = 1;
        static char name[] = "velunor-fuzz";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace Fuzz
