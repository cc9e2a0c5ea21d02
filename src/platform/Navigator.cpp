/*
 * Moves screens in and out of a host widget and tells them when they appear and disappear.
 * Operations that change stack_ or presented_ first finish any running transition, then update the
 * list, send the "will" calls and start a slide. The closing work waits in finishAnimation_ and
 * runs once, when the slide ends or is cut short by the next operation. stack() and presented()
 * therefore show the new state while the slide still runs, and stackChanged follows at its end.
 * Entries are guarded pointers, because a screen may be deleted at any time, so loops over them
 * skip nulls.
 */
#include "Navigator.h"

#include "Alert.h"
#include "Screen.h"

#include <QEasingCurve>
#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

namespace {
int gDuration = 300;

void appear(Screen* s) {
    if (!s)
        return;
    // The view has to exist before viewWillAppear() can work on it.
    s->loadViewIfNeeded();
    s->viewWillAppear();
}
} // namespace

void Navigator::setAnimationDuration(int ms) {
    gDuration = std::max(0, ms);
}
int Navigator::animationDuration() {
    return gDuration;
}

Navigator::Navigator(QWidget* host, Storyboard* storyboard)
    : QObject(host), host_(host), storyboard_(storyboard) {
    // The host's resizes are watched from here, as the screens are placed by hand and not by a
    // layout.
    host_->installEventFilter(this);
}

Navigator::~Navigator() = default;

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize)
        layoutAll();
    return QObject::eventFilter(watched, event);
}

QRect Navigator::frameFor(Screen*, PresentationStyle style) const {
    const QRect all = host_->rect();
    if (style == PresentationStyle::FullScreen)
        return all;
    // A modal sheet leaves a strip of the screen beneath visible at the top.
    const int top = 54;
    // In a 400 by 800 host a sheet gets y 54 and height 746, so its bottom meets the host's.
    return QRect(0, top, all.width(), all.height() - top);
}

void Navigator::layoutAll() {
    for (auto& s : stack_)
        if (s)
            s->setGeometry(host_->rect());
    for (auto& p : presented_) {
        if (p.dimmer)
            p.dimmer->setGeometry(host_->rect());
        if (p.screen)
            p.screen->setGeometry(frameFor(p.screen, p.style));
    }
    for (auto& a : alerts_)
        if (a)
            a->setGeometry(host_->rect());
}

QList<Screen*> Navigator::stack() const {
    QList<Screen*> out;
    for (auto& s : stack_)
        if (s)
            out << s.data();
    return out;
}

QList<Screen*> Navigator::presented() const {
    QList<Screen*> out;
    for (auto& p : presented_)
        if (p.screen)
            out << p.screen.data();
    return out;
}

Screen* Navigator::visibleScreen() const {
    // The search runs from the top down and passes over entries whose screen has been deleted.
    for (int i = presented_.size() - 1; i >= 0; --i)
        if (presented_[i].screen)
            return presented_[i].screen;
    for (int i = stack_.size() - 1; i >= 0; --i)
        if (stack_[i])
            return stack_[i];
    return nullptr;
}

bool Navigator::isTransitioning() const {
    return animation_ != nullptr;
}

void Navigator::finishTransition() {
    if (animation_) {
        // Stopping midway does not emit finished(), so the closing work below is run from here.
        // When finished() itself led here, the animation is still emitting, hence deleteLater()
        // and not delete.
        animation_->stop();
        animation_->deleteLater();
        animation_ = nullptr;
    }
    if (finishAnimation_) {
        // The member is emptied before the call, because the closing work may start another
        // transition, which enters this method again and must not find the same work waiting.
        auto done = std::move(finishAnimation_);
        finishAnimation_ = nullptr;
        done();
    }
}

void Navigator::setRoot(Screen* screen) {
    // The old transition's closing work still refers to the old screens, so it runs before they
    // are released. The new screen must not be null.
    finishTransition();
    for (auto& s : stack_)
        if (s)
            s->deleteLater();
    stack_.clear();
    screen->setParent(host_);
    screen->setGeometry(host_->rect());
    stack_ << screen;
    appear(screen);
    screen->show();
    screen->raise();
    screen->viewDidAppear();
    Q_EMIT stackChanged();
}

void Navigator::transition(Screen* incoming, Screen* outgoing, bool forward, bool animated,
                           std::function<void()> done) {
    finishTransition();
    const int w = host_->width();
    incoming->setGeometry(host_->rect());
    incoming->show();
    if (forward)
        incoming->raise();
    else if (outgoing)
        outgoing->raise();
    // Raising a screen puts it above the alerts too, so they are lifted back on top.
    for (auto& a : alerts_)
        if (a)
            a->raise();

    QPointer<Screen> in(incoming), out(outgoing);
    // Set before animate(), which may run it at once. It puts both screens at their resting place,
    // so the end result does not depend on the last animation step.
    finishAnimation_ = [this, in, out, done = std::move(done)] {
        if (in)
            in->move(0, 0);
        if (out)
            out->move(0, 0);
        done();
        Q_EMIT stackChanged();
    };
    // Going forward in a 400 wide host, halfway (t = 0.5) the incoming screen is at x 200 and the
    // outgoing one at -60. Going back mirrors this: the incoming screen starts at -120 and the
    // outgoing one ends at 400.
    animate(animated, [in, out, w, forward](double t) {
        if (forward) {
            if (in)
                in->move(int((1.0 - t) * w), 0);
            if (out)
                out->move(int(-0.3 * t * w), 0);
        } else {
            if (in)
                in->move(int(-0.3 * (1.0 - t) * w), 0);
            if (out)
                out->move(int(t * w), 0);
        }
    });
}

// The caller must have set finishAnimation_ first. Without animation `step` is never called, and
// the final positions come from that closing work alone. A hidden host takes the same short way.
void Navigator::animate(bool animated, std::function<void(double)> step) {
    if (!animated || gDuration == 0 || !host_->isVisible()) {
        finishTransition();
        return;
    }
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(gDuration);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, this,
            [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
    connect(anim, &QVariantAnimation::finished, this, [this] { finishTransition(); });
    // Stored before the start, so that isTransitioning() and finishTransition() know of it from
    // the first step.
    animation_ = anim;
    anim->start();
}

void Navigator::push(Screen* screen, bool animated) {
    if (!screen)
        return;
    finishTransition();
    // Read before the new screen is appended, or it would be its own predecessor.
    Screen* outgoing = stack_.isEmpty() ? nullptr : stack_.last().data();
    screen->setParent(host_);
    stack_ << screen;
    appear(screen);
    if (outgoing)
        outgoing->viewWillDisappear();
    QPointer<Screen> out(outgoing), in(screen);
    transition(screen, outgoing, true, animated, [out, in] {
        if (out) {
            out->hide();
            out->viewDidDisappear();
        }
        if (in)
            in->viewDidAppear();
    });
}

void Navigator::pop(bool animated) {
    finishTransition();
    // The root screen stays: with fewer than two entries there is nothing to go back to.
    if (stack_.size() < 2)
        return;
    QPointer<Screen> out = stack_.takeLast();
    QPointer<Screen> in = stack_.last();
    if (out)
        out->viewWillDisappear();
    appear(in);
    transition(in, out, false, animated, [out, in] {
        if (out) {
            out->viewDidDisappear();
            out->deleteLater();
        }
        if (in)
            in->viewDidAppear();
    });
}

void Navigator::popToRoot(bool animated) {
    finishTransition();
    // Takes out what lies between the root and the top, so a single slide leads from the top to
    // the root. With A, B, C, D it removes C, then B, and pop() slides D away to show A.
    while (stack_.size() > 2) {
        QPointer<Screen> s = stack_.takeAt(stack_.size() - 2);
        if (s)
            s->deleteLater();
    }
    pop(animated);
}

void Navigator::presentTransition(Presented entry, bool appearing, bool animated,
                                  std::function<void()> done) {
    finishTransition();
    Screen* screen = entry.screen;
    const QRect target = frameFor(screen, entry.style);
    QPointer<Screen> s(screen);
    QPointer<QWidget> dimmer(entry.dimmer);
    // The dimmer stays up while a sheet leaves and goes only when the slide is over.
    finishAnimation_ = [this, s, dimmer, target, appearing, done = std::move(done)] {
        if (s && appearing)
            s->setGeometry(target);
        if (dimmer && !appearing)
            dimmer->deleteLater();
        done();
        Q_EMIT stackChanged();
    };
    const int h = host_->height();
    animate(animated, [s, target, h, appearing](double t) {
        const double shown = appearing ? t : 1.0 - t;
        // With a height of 800 and a target y of 54, halfway gives 54 + 373 = 427. Dismissing runs
        // the same path backwards.
        if (s)
            s->move(target.x(), target.y() + int((1.0 - shown) * (h - target.y())));
    });
}

void Navigator::present(Screen* screen, PresentationStyle style, bool animated,
                        std::function<void()> completion) {
    if (!screen)
        return;
    finishTransition();
    // Asked before the entry is added, since afterwards the answer would be the new screen itself.
    Screen* under = visibleScreen();
    Presented entry{screen, style, nullptr};
    if (style == PresentationStyle::Modal) {
        auto* dimmer = new QWidget(host_);
        dimmer->setObjectName(QStringLiteral("presentationDimmer"));
        dimmer->setStyleSheet(QStringLiteral("background: rgba(0,0,0,90);"));
        dimmer->setGeometry(host_->rect());
        dimmer->show();
        dimmer->raise();
        entry.dimmer = dimmer;
    }
    screen->setParent(host_);
    const QRect target = frameFor(screen, style);
    // An animated screen starts with its top at the host's bottom edge, just out of sight.
    screen->setGeometry(target.translated(0, animated ? host_->height() - target.y() : 0));
    presented_ << entry;
    appear(screen);
    if (under)
        under->viewWillDisappear();
    screen->show();
    screen->raise();
    for (auto& a : alerts_)
        if (a)
            a->raise();
    QPointer<Screen> s(screen), u(under);
    presentTransition(entry, true, animated, [s, u, style, completion = std::move(completion)] {
        if (u) {
            // A modal sheet leaves the screen beneath showing, so only a full-screen one hides it.
            // Both kinds send it viewDidDisappear().
            if (style == PresentationStyle::FullScreen)
                u->hide();
            u->viewDidDisappear();
        }
        if (s)
            s->viewDidAppear();
        if (completion)
            completion();
    });
}

void Navigator::dismiss(bool animated, std::function<void()> completion) {
    finishTransition();
    if (presented_.isEmpty()) {
        if (completion)
            completion();
        return;
    }
    Presented entry = presented_.takeLast();
    // The entry is already off the list, so this finds the screen about to be uncovered.
    Screen* under = visibleScreen();
    if (entry.screen)
        entry.screen->viewWillDisappear();
    if (under) {
        // It may have been hidden by a full-screen presentation and has to show while the other
        // slides away.
        under->show();
        appear(under);
    }
    // The screen was deleted elsewhere, so nothing can slide; the dimmer and the completion are
    // still dealt with.
    if (!entry.screen) {
        if (entry.dimmer)
            entry.dimmer->deleteLater();
        if (completion)
            completion();
        return;
    }
    QPointer<Screen> s(entry.screen), u(under);
    presentTransition(entry, false, animated, [s, u, completion = std::move(completion)] {
        if (s) {
            s->viewDidDisappear();
            s->deleteLater();
        }
        if (u)
            u->viewDidAppear();
        if (completion)
            completion();
    });
}

void Navigator::presentAlert(AlertController* alert) {
    if (!alert)
        return;
    alert->setParent(host_);
    alert->setGeometry(host_->rect());
    alerts_ << alert;
    alert->show();
    alert->raise();
    alert->setFocus();
}

AlertController* Navigator::currentAlert() const {
    // Closed alerts may remain in the list, so the newest one still visible is the current one.
    for (int i = alerts_.size() - 1; i >= 0; --i)
        if (alerts_[i] && alerts_[i]->isVisible())
            return alerts_[i];
    return nullptr;
}
