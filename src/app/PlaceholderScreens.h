#pragma once

#include "platform/Screen.h"

// Minimal stand-ins (a title, a line about the tool and a back button) for the
// screens whose tools are not built yet, so every route of the app leads somewhere.
class PlaceholderScreen : public Screen {
    Q_OBJECT
public:
    PlaceholderScreen(const QString& title, const QString& message, bool closable);

    void viewWillAppear() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Registers the stand-ins for identifiers that have no screen yet ("PhotoPicker"
// stands in for the system photo picker of the photos-to-PDF flow).
void registerPlaceholderScreens();
