#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMouseEvent>
#include <QWidget>

// Mouse presses, moves and releases delivered to a widget as the window would deliver them.
namespace Mouse {

inline void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button,
                 Qt::MouseButtons held) {
    QMouseEvent event(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}
inline void press(QWidget* w, QPointF at) {
    send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
inline void move(QWidget* w, QPointF at) {
    send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
inline void release(QWidget* w, QPointF at) {
    send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
inline void click(QWidget* w, QPointF at) {
    press(w, at);
    release(w, at);
}
// A drag in `steps` moves, as a hand makes it.
inline void drag(QWidget* w, QPointF from, QPointF to, int steps = 4) {
    press(w, from);
    for (int i = 1; i <= steps; ++i)
        move(w, from + (to - from) * (double(i) / steps));
    release(w, to);
}

// A stroke along `path`: pressed at its first point, moved through the others, released at
// its last.
inline void drag(QWidget* w, const QList<QPointF>& path) {
    press(w, path.first());
    for (qsizetype i = 1; i < path.size(); ++i)
        move(w, path[i]);
    release(w, path.last());
}

} // namespace Mouse
