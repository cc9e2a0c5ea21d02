// A bare Qt window of the app's size that draws a coloured panel and a line of text: the
// floor the app's cold start is measured against (bench/startup/startup.sh).
#include "platform/StartupProbe.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class Panel : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x1B, 0x4F, 0x8A));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Bare Qt window"));
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    StartupProbe::installFromEnvironment();
    Panel window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(390, 844);
    window.show();
    return app.exec();
}
