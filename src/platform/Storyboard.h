#pragma once

#include <QString>
#include <functional>
#include <map>

class Screen;
struct Services;

// Creates screens by identifier (the identifier equals the class name) and
// hands each the shared services. Subsystems register their screens at start.
class Storyboard {
public:
    using Factory = std::function<Screen*()>;

    Storyboard(QString name, Services* services);

    // Registers (or replaces) the factory for `identifier`, for every storyboard.
    static void registerScreen(const QString& identifier, Factory factory);
    static bool hasScreen(const QString& identifier);
    // The factory registered for `identifier` (empty when none), so a test can put back
    // what it replaced; registering an empty factory removes the identifier.
    static Factory factory(const QString& identifier);

    // A new screen, or nullptr (logged) for an unknown identifier.
    Screen* instantiate(const QString& identifier) const;

    QString name() const { return name_; }
    Services* services() const { return services_; }

private:
    QString name_;
    Services* services_;
};

// Registers a screen class whose constructor takes no arguments.
template <class T> void registerScreenClass(const QString& identifier) {
    Storyboard::registerScreen(identifier, [] { return new T(); });
}
