#pragma once

#include "platform/CodeDetector.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QPushButton;
class Screen;

// A picture file in place of the camera, the same way on both scanner screens: the
// "Open a picture" button and its photo picker, a picture dropped on the screen, and the
// file's scan off the main thread. The codes found go to `found`, in the order read; a
// file that cannot be read, or holds no code, is said in an alert with one "OK".
class PictureOpener : public QObject {
    Q_OBJECT
public:
    PictureOpener(Screen* screen, CodeKinds kinds, QString noCodeMessage,
                  std::function<void(const QList<DetectedCode>&)> found);

    // The "Open a picture" button, made on `parent` (the screen builds it with its views).
    QPushButton* makeButton(QWidget* parent);
    void open(const QString& path);
    void setKinds(CodeKinds kinds) { kinds_ = kinds; }
    // The name of the picture whose codes are being handed to `found`; empty otherwise
    // (the codes come from the camera).
    QString delivering() const { return delivering_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose();
    void tell(const QString& title, const QString& message);

    Screen* screen_;
    CodeKinds kinds_;
    QString noCodeMessage_;
    std::function<void(const QList<DetectedCode>&)> found_;
    QString delivering_;
};
