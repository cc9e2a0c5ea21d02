/*
 * Delivers named events through one shared signal; each registration is a connection that filters
 * for its own name.
 */
#include "NotificationCenter.h"

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name,
                                     std::function<void()> handler) {
    // The observer is the connection's context: destroying it unregisters.
    connect(this, &NotificationCenter::posted, observer,
            [name, handler = std::move(handler)](const QString& postedName) {
                // Case-sensitive match; an observer registered twice for a name is called twice
                // per post.
                if (postedName == name)
                    handler();
            });
}

void NotificationCenter::post(const QString& name) {
    // Handlers of observers living in the calling thread run before this returns.
    Q_EMIT posted(name);
}
