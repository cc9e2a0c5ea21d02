/*
 * Declares the acceptance screen, whose tick button carries the user's choice until Get Started is
 * pressed.
 */
#pragma once

#include "platform/Screen.h"

#include <QPointer>

class QPushButton;

// Privacy acceptance: the user ticks the policy, then gets started.
class GetStartedVC : public Screen {
    Q_OBJECT
public:
    GetStartedVC();

    void viewWillAppear() override;

    void TickBtnAct();
    void GetStartedBtnTapped();

    QPointer<QPushButton> GetStartedBtn;
    QPointer<QPushButton> tickBtn;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Has to follow a change of the tick, whose look it sets.
    void updateTick();
    QWidget* hero_;
    QWidget* texts_;
    QWidget* agreeRow_;
};
