/*
 * Keeps one process-wide map from identifiers to screen factories, shared by all Storyboard
 * objects, and builds screens from it. A storyboard itself adds only its name, used in the log
 * line, and the services pointer it passes to each new screen.
 */
#include "Storyboard.h"

#include "Log.h"
#include "Screen.h"

namespace {
// Created on the first call, so a registration made during static initialization still finds a
// live map.
std::map<QString, Storyboard::Factory>& registry() {
    static std::map<QString, Storyboard::Factory> factories;
    return factories;
}
} // namespace

Storyboard::Storyboard(QString name, Services* services)
    : name_(std::move(name)), services_(services) {}

void Storyboard::registerScreen(const QString& identifier, Factory factory) {
    if (factory)
        registry()[identifier] = std::move(factory);
    else
        registry().erase(identifier);
}

Storyboard::Factory Storyboard::factory(const QString& identifier) {
    auto it = registry().find(identifier);
    return it == registry().end() ? Factory() : it->second;
}

bool Storyboard::hasScreen(const QString& identifier) { return registry().count(identifier) > 0; }

Screen* Storyboard::instantiate(const QString& identifier) const {
    auto it = registry().find(identifier);
    if (it == registry().end()) {
        Log::line(QStringLiteral("Storyboard ") + name_ +
                  QStringLiteral(" has no screen with identifier ") + identifier);
        return nullptr;
    }
    Screen* screen = it->second();
    screen->setServices(services_);
    screen->setStoryboardIdentifier(identifier);
    screen->setObjectName(identifier);
    // Runs last, so the screen already has its services and identifier when it wakes.
    screen->awakeFromStoryboard();
    return screen;
}
