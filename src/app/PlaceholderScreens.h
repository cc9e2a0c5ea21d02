#pragma once

#include "platform/Screen.h"

// Minimal stand-ins for the home, ID-photo and scanner screens, so that every
// route of the launch flow runs until the real screens are registered.
class PlaceholderScreen : public Screen {
    Q_OBJECT
public:
    PlaceholderScreen(const QString& title, const QString& message, bool closable);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Registers the stand-ins for identifiers that have no screen yet.
void registerPlaceholderScreens();
