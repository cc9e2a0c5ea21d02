#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// Screen readers act on a control through its accessibility action, and Qt gives a checkable
// button only "Toggle", which ticks it without a click: work hung on `clicked` (choosing a
// chip, a colour) never runs. A control marked here offers "Press" (and, when checkable,
// "Toggle") and both do what a click does, while it is still announced as checked.
void pressesLikeAClick(QAbstractButton* button);

// A widget that acts on Return (a row of a list drawn as a card) is announced as a button
// whose "Press" does what Return does.
void pressesLikeReturn(QWidget* widget);

class QAbstractSlider;

// A slider kept in hundredths (so the label can round to tenths) is announced in its own
// unit: "3.5 points", from 1 to 10, rather than 350 from 100 to 1000.
void reportsValueIn(QAbstractSlider* slider, double unitsPerStep, const QString& unit);
