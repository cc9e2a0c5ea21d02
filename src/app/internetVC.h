#pragma once

#include "platform/Screen.h"

#include <QPointer>

class QPushButton;

// Shown when there is no network connection; "Try Again" restarts the splash.
class internetVC : public Screen {
    Q_OBJECT
public:
    internetVC();

    void viewWillAppear() override;
    void TryAgainBtnTapped();

    QPointer<QPushButton> TryAgainBtn;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
};
