#pragma once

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
