/*
 * Loads a screen's view once and, on each call, walks up the parent widgets to the enclosing
 * PhoneWindow for navigator, storyboard and insets; outside such a window these are null or zero.
 */
#include "Screen.h"

#include "Navigator.h"
#include "PhoneWindow.h"

Screen::Screen(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
}

void Screen::loadViewIfNeeded() {
    if (loaded_)
        return;
    // Set before the call, so a viewDidLoad() that asks for loading again does not recurse.
    loaded_ = true;
    viewDidLoad();
}

Navigator* Screen::navigator() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<PhoneWindow*>(w))
            return window->navigator();
    return nullptr;
}

Storyboard* Screen::storyboard() const {
    auto* nav = navigator();
    return nav ? nav->storyboard() : nullptr;
}

QMargins Screen::safeAreaInsets() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<PhoneWindow*>(w))
            return window->safeAreaInsets();
    return {};
}
