#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QMimeData;

// The pieces both scanner screens draw over the camera picture.
class ScanAgainPanel;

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
// A label over the picture saying why the camera shows nothing (hidden until set).
QLabel* problemLabel(QWidget* parent);
// Shows `reason` in the label, centred over the screen's picture.
void showProblem(QLabel* label, const QString& reason);

// Places what both scanners float over the picture: the buttons, the "Scan again" panel above
// the picture button, the problem text, and the history button below the torch.
void placeChrome(QWidget* screen, const QMargins& safe, QPushButton* flash, QPushButton* close,
                 QPushButton* picture, ScanAgainPanel* scanAgain, QLabel* problem,
                 QPushButton* history);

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

// What the scanner last acted on, over the bottom of the picture, with "Scan again": the
// scanner waits for that code to leave the picture, or for this button.
class ScanAgainPanel : public QWidget {
    Q_OBJECT
public:
    explicit ScanAgainPanel(QWidget* parent = nullptr);
    // Shows the panel with a heading ("Opened link") and what the code held.
    void present(const QString& heading, const QString& detail);
    QString heading() const;
    QString detail() const { return detail_; }
    QPushButton* scanAgainButton() const { return button_; }
    // Places the panel across the screen with its bottom edge at `bottom`.
    void place(int screenWidth, int bottom);

Q_SIGNALS:
    void scanAgain();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QLabel* heading_;
    QLabel* detailLabel_;
    QPushButton* button_;
    QString detail_;
};
