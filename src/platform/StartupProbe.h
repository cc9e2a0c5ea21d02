#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

// The start-up benchmark's end point (bench/startup), shared by the app's window program and the
// bare Qt window it is compared with: VELUNOR_QUIT_AT=mapped ends the process when its first window
// is shown on the display, VELUNOR_QUIT_AT=drawn once its first content is drawn; either
// prints the resident memory at that moment to standard error ("resident KB N").
class StartupProbe : public QObject {
public:
    static void installFromEnvironment() {
        const QByteArray at = qgetenv("VELUNOR_QUIT_AT");
        if (at == "mapped" || at == "drawn")
            qApp->installEventFilter(new StartupProbe(at == "drawn", qApp));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_)
            return false;
        if (!drawn_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed())
                finish();
        } else if (drawn_ && event->type() == QEvent::Paint) {
            // Queued: it runs once the whole first frame is painted and flushed.
            finish();
        }
        return false;
    }

private:
    StartupProbe(bool drawn, QObject* parent) : QObject(parent), drawn_(drawn) {}

    void finish() {
        done_ = true;
        QMetaObject::invokeMethod(
            qApp,
            [] {
                QFile status(QStringLiteral("/proc/self/status"));
                if (status.open(QIODevice::ReadOnly))
                    for (const QByteArray& line : status.readAll().split('\n'))
                        if (line.startsWith("VmRSS:"))
                            std::fprintf(stderr, "resident KB %s\n",
                                         line.mid(6).trimmed().split(' ').first().constData());
                std::_Exit(0);
            },
            Qt::QueuedConnection);
    }

    bool drawn_;
    bool done_ = false;
};
