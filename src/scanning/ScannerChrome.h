#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;
class QMimeData;

// The pieces both scanner screens draw over the camera picture.
namespace ScannerChrome {

// A round button on a black, 60 % opaque disc showing one symbol.
QPushButton* roundButton(const QString& symbol, int side, int symbolPoints, const QColor& tint,
                         const QString& accessibleName, QWidget* parent);
void setSymbol(QPushButton* button, const QString& symbol, int symbolPoints, const QColor& tint);
// The button that opens a picture file instead of the camera.
QPushButton* pictureButton(QWidget* parent);
// Asks for a picture file without blocking the window; `chosen` runs with its path.
// The dialog closes with `owner`.
void choosePicture(QWidget* owner, std::function<void(const QString&)> chosen);
// Places the buttons both scanners float over the picture in `screen`: flash at the top right,
// close at the top left (20 points inside the safe area), the picture button centred 40
// points above the bottom of the safe area. Any of them may be missing.
void placeButtons(QWidget* screen, const QMargins& safe, QPushButton* flash, QPushButton* close,
                  QPushButton* picture);
// Whether a drag carries a local file (a picture to scan).
QString droppedFile(const QMimeData* data);

} // namespace ScannerChrome

// The QR scanner's square: a white border and an L-shaped mark in each corner.
class ScannerFrameView : public QWidget {
public:
    explicit ScannerFrameView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The barcode scanner's square guide with green corner squares.
class ScannerGuideView : public QWidget {
public:
    explicit ScannerGuideView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
