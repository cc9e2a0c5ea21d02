#pragma once

#include "support/TestUtil.h"

#include "platform/Alert.h"
#include "platform/Navigator.h"
#include "platform/Screen.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QStringList>
#include <QTextEdit>

// Accessible names, checked the way a screen reader meets them.
namespace Accessibility {

// What a screen reader announces as the name of `widget`: its accessible name,
// a button's caption, or the text of the label that is its buddy.
inline QString announcedName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name).trimmed() : QString();
}

// Something a person can press, tick, slide or type into.
inline bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// The parts of a control (a spin box's editor, a line edit's clear button) are
// announced through the control itself.
inline bool isPartOfControl(const QWidget* w, const QWidget* root) {
    for (const QWidget* up = w->parentWidget(); up && up != root->parentWidget();
         up = up->parentWidget())
        if (isControl(up))
            return true;
    return false;
}

// "Class#objectName on Screen": enough to find the control in the code.
inline QString describe(const QWidget* w) {
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QLatin1Char('#') + w->objectName();
    for (const QWidget* up = w; up; up = up->parentWidget())
        if (auto* screen = qobject_cast<const Screen*>(up)) {
            text += QStringLiteral(" on ") + screen->storyboardIdentifier();
            break;
        }
    return text;
}

// The controls under `root` (itself included), shown or hidden, that a screen
// reader could not name.
inline QStringList unnamedControls(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    QStringList unnamed;
    for (QWidget* w : widgets)
        if (isControl(w) && !isPartOfControl(w, root) && announcedName(w).isEmpty())
            unnamed << describe(w);
    return unnamed;
}

// Layout and input checks: what a person meets on a screen of 390 x 844 with a mouse,
// a keyboard and a screen reader.

// Shown to a person: visible up to the window, and (for a label) showing something.
inline bool isShown(const QWidget* w) {
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
        return false;
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    return true;
}

// Floats over the screen's content by design.
inline bool isFloatingChrome(const QWidget* w) {
    return w->objectName() == QLatin1String("customTabBar") ||
           w->objectName() == QLatin1String("vwBannerAds") ||
           w->property("floatingChrome").toBool();
}

// A scroll area's viewport: what it clips is scrolled out of sight, not cut off.
inline bool isViewport(const QWidget* w) {
    auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

// The part of `w` that shows, in the window's coordinates (empty when it is scrolled out of
// sight); `clippedBy` receives an ancestor other than a scroll area's viewport that cuts it
// (the window itself when it spills out of the window).
inline QRect visiblePart(const QWidget* w, const QWidget** clippedBy = nullptr) {
    const QWidget* window = w->window();
    QRect part(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget()) {
        const QRect bounds(up == window ? QPoint(0, 0) : up->mapTo(window, QPoint(0, 0)),
                           up->size());
        if (clippedBy && !*clippedBy && !isViewport(up) && !part.isEmpty() &&
            !bounds.contains(part))
            *clippedBy = up;
        part &= bounds;
        if (up == window)
            break;
    }
    return part;
}

// A label's text does not fit its rectangle (a word-wrapped label counts its lines at its
// width). An elided text ends in "…" and fits by construction.
inline bool labelIsCut(const QLabel* label) {
    if (label->text().trimmed().isEmpty())
        return false;
    const int slack = std::max(2, label->fontMetrics().height() / 4);
    if (label->wordWrap())
        return label->heightForWidth(label->width()) > label->height() + slack;
    const QSize needed = label->sizeHint();
    return needed.width() > label->width() + 1 || needed.height() > label->height() + slack;
}

// The shown controls and labels under `root` that are cut, lie outside the window or sit
// under a sibling painted over them. `coveredOnly` leaves out the first two kinds.
inline QStringList layoutFaults(QWidget* root, bool coveredOnly = false) {
    QStringList faults;
    const QWidget* window = root->window();
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    QList<QWidget*> parts; // what a person reads or presses
    for (QWidget* w : all)
        if (isShown(w) && (qobject_cast<QLabel*>(w) || (isControl(w) && !isPartOfControl(w, root))))
            parts << w;
    for (QWidget* w : parts) {
        const QWidget* clippedBy = nullptr;
        const QRect part = visiblePart(w, &clippedBy);
        if (part.isEmpty())
            continue;
        if (!coveredOnly) {
            if (auto* label = qobject_cast<QLabel*>(w); label && labelIsCut(label))
                faults << QStringLiteral("cut text \"%1\" in %2")
                              .arg(label->text().left(40), describe(w));
            if (clippedBy == window || (clippedBy && clippedBy->size() == window->size()))
                faults << QStringLiteral("outside the window: %1").arg(describe(w));
            else if (clippedBy)
                faults << QStringLiteral("%1 cut off by %2").arg(describe(w), describe(clippedBy));
        }
        // Siblings after it (or after one of its ancestors) are painted over it.
        for (const QWidget* level = w; level && level != window; level = level->parentWidget()) {
            const QWidget* parent = level->parentWidget();
            if (!parent)
                break;
            const QObjectList& kids = parent->children();
            for (qsizetype i = kids.indexOf(const_cast<QWidget*>(level)) + 1; i < kids.size();
                 ++i) {
                auto* above = qobject_cast<QWidget*>(kids[i]);
                if (!above || !above->isVisible() || above->isWindow())
                    continue;
                QList<QWidget*> candidates = above->findChildren<QWidget*>();
                candidates.prepend(above);
                for (QWidget* c : candidates) {
                    const bool paintsOver =
                        isFloatingChrome(c) ||
                        (isShown(c) && (qobject_cast<QLabel*>(c) || isControl(c)));
                    if (!paintsOver || !c->isVisible())
                        continue;
                    const QRect overlap = visiblePart(c) & part;
                    if (overlap.width() > 2 && overlap.height() > 2) {
                        faults << QStringLiteral("%1 covered by %2").arg(describe(w), describe(c));
                        break;
                    }
                }
            }
            if (level == root)
                break;
        }
    }
    faults.removeDuplicates();
    return faults;
}

// Scrolls every scroll area under `root` to its end (or back to where it was).
inline QList<QPair<QScrollBar*, int>> scrollToEnd(QWidget* root) {
    QList<QPair<QScrollBar*, int>> was;
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>())
        if (area->isVisible())
            for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                if (bar->maximum() > 0) {
                    was.append({bar, bar->value()});
                    bar->setValue(bar->maximum());
                }
    return was;
}

// Faults of layout that scrolling does not mend: a part covered where it stands is a fault
// only when it is still covered with every scroll area at its end.
inline QStringList placementFaults(QWidget* root) {
    QStringList faults = layoutFaults(root);
    const auto was = scrollToEnd(root);
    if (was.isEmpty())
        return faults;
    QCoreApplication::processEvents();
    const QStringList atEnd = layoutFaults(root, true);
    for (const auto& [bar, value] : was)
        bar->setValue(value);
    QCoreApplication::processEvents();
    QStringList kept;
    for (const QString& f : faults)
        if (!f.contains(QLatin1String(" covered by ")) || atEnd.contains(f))
            kept << f;
    return kept;
}

// Controls whose accessibility action does not do what a click does: a checkable button
// offers only "Toggle", which ticks it without a click, so work hung on `clicked` never
// runs; and a widget that looks pressable (pointing hand) but offers no action at all.
inline QStringList actionFaults(QWidget* root) {
    QStringList faults;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        QAccessibleActionInterface* actions = face ? face->actionInterface() : nullptr;
        const QStringList names = actions ? actions->actionNames() : QStringList();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            static const QMetaMethod clicked = QMetaMethod::fromSignal(&QAbstractButton::clicked);
            static const QMetaMethod pressed = QMetaMethod::fromSignal(&QAbstractButton::pressed);
            static const QMetaMethod released = QMetaMethod::fromSignal(&QAbstractButton::released);
            static const QMetaMethod toggled = QMetaMethod::fromSignal(&QAbstractButton::toggled);
            // Whether anything listens is QObject's protected business; its member pointer,
            // named through a subclass, may be called on any object.
            struct Peek : QObject {
                static auto connected() { return &Peek::isSignalConnected; }
            };
            const auto listens = [button](const QMetaMethod& m) {
                return (button->*Peek::connected())(m);
            };
            if (names.contains(QAccessibleActionInterface::toggleAction()) &&
                !names.contains(QAccessibleActionInterface::pressAction()) &&
                (listens(clicked) || listens(pressed) || listens(released)) && !listens(toggled))
                faults << QStringLiteral("\"Toggle\" does not do what a click does: %1")
                              .arg(describe(w));
        } else if (!isControl(w) && w->testAttribute(Qt::WA_SetCursor) &&
                   w->cursor().shape() == Qt::PointingHandCursor && !isPartOfControl(w, root) &&
                   (names.isEmpty() ||
                    names == QStringList{QAccessibleActionInterface::setFocusAction()})) {
            faults << QStringLiteral("looks pressable but has no action: %1").arg(describe(w));
        }
    }
    return faults;
}

// Sends `key` where a person's key press goes: the focused widget, else `to`.
inline void pressKey(QWidget* to, int key) {
    QWidget* target = QApplication::focusWidget();
    if (!target || (target != to && !to->isAncestorOf(target)))
        target = to;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QCoreApplication::sendEvent(target, &up);
}

// Walks the app as a user would, from the screen on top: presses every button it
// can see, checks every screen and alert it reaches for unnamed controls, answers
// alerts with their cancel (else "OK", else first) button, and goes back after
// each screen it opened. Each screen identifier is walked once.
class ScreenWalk {
public:
    explicit ScreenWalk(Navigator* navigator, int maxDepth = 8)
        : nav_(navigator), maxDepth_(maxDepth) {}

    void walk() {
        settle();
        const QList<Screen*> stack = nav_->stack();
        for (Screen* beneath : stack.mid(0, stack.size() - 1)) {
            reached_ << beneath->storyboardIdentifier();
            check(beneath);
        }
        visit(0);
    }

    // Screen identifiers in the order they were first reached.
    QStringList reached() const { return reached_; }
    // Titles of the alerts met on the way.
    QStringList alerts() const { return alerts_; }
    // Controls without a name, described (each once).
    QStringList unnamed() const { return unnamed_; }
    // Parts cut, outside the window or covered; controls whose accessibility action differs
    // from a click; alerts and presented screens that Return or Escape leaves standing.
    QStringList faults() const { return faults_; }

private:
    struct Level {
        qsizetype stack, presented;
        qsizetype depth() const { return stack + presented; }
    };
    Level level() const { return {nav_->stack().size(), nav_->presented().size()}; }

    void settle() {
        nav_->finishTransition();
        spin(15);
        nav_->finishTransition();
        // Screens a tab bar rebuilt are gone before their buttons could be pressed again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void check(QWidget* root) {
        for (const QString& found : unnamedControls(root))
            if (!unnamed_.contains(found))
                unnamed_ << found;
        for (const QString& found : placementFaults(root) + actionFaults(root))
            if (!faults_.contains(found))
                faults_ << found;
        shot(root);
    }

    // With VELUNOR_SHOTS naming a folder, each screen and alert met is kept there as a picture.
    void shot(QWidget* root) {
        const QString folder = qEnvironmentVariable("VELUNOR_SHOTS");
        if (folder.isEmpty())
            return;
        QString name = QString::number(++shots_).rightJustified(3, QLatin1Char('0'));
        if (auto* screen = qobject_cast<Screen*>(root))
            name += QLatin1Char('-') + screen->storyboardIdentifier();
        else if (auto* alert = qobject_cast<AlertController*>(root))
            name += QStringLiteral("-alert-") + alert->title().left(24);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
        QDir().mkpath(folder);
        root->window()->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    static QString keyOf(QAbstractButton* b) {
        const QString name = announcedName(b);
        return name.isEmpty() ? describe(b) : name;
    }

    QAbstractButton* nextButton(Screen* screen, const QSet<QString>& tried) const {
        for (QAbstractButton* b : screen->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(screen) && b->isEnabled() && !tried.contains(keyOf(b)))
                return b;
        return nullptr;
    }

    void answerAlerts() {
        for (int guard = 0; guard < 8; ++guard) {
            AlertController* alert = nav_->currentAlert();
            if (!alert)
                return;
            alerts_ << alert->title();
            check(alert);
            const QStringList titles = alert->actionTitles();
            if (titles.isEmpty())
                return; // an alert without buttons is closed by whoever opened it
            const QString what = QStringLiteral("alert \"%1\"").arg(alert->title());
            if (alert->returnAction().isEmpty())
                fault(QStringLiteral("Return does not answer ") + what);
            if (!alert->escapeAction().isEmpty()) {
                QPointer<AlertController> pressed(alert);
                pressKey(alert, Qt::Key_Escape);
                settle();
                if (!pressed || !pressed->isVisible())
                    continue;
            }
            fault(QStringLiteral("Escape does not answer ") + what);
            QString answer;
            for (const QString& t : titles)
                if (alert->actionStyle(t) == AlertController::ActionStyle::Cancel)
                    answer = t;
            if (answer.isEmpty())
                answer =
                    titles.contains(QStringLiteral("OK")) ? QStringLiteral("OK") : titles.value(0);
            alert->tapAction(answer);
            settle();
        }
    }

    void fault(const QString& text) {
        if (!faults_.contains(text))
            faults_ << text;
    }

    void goBackTo(Level target) {
        while (nav_->presented().size() > target.presented) {
            // A presented screen is a sheet to a keyboard: Escape closes it.
            const qsizetype before = nav_->presented().size();
            Screen* sheet = nav_->presented().last();
            const QString id = sheet ? sheet->storyboardIdentifier() : QString();
            if (sheet)
                pressKey(sheet, Qt::Key_Escape);
            settle();
            answerAlerts();
            if (nav_->presented().size() < before)
                continue;
            fault(QStringLiteral("Escape does not close presented %1").arg(id));
            nav_->dismiss(false);
            settle();
        }
        while (nav_->stack().size() > target.stack) {
            nav_->pop(false);
            settle();
        }
    }

    void visit(int depth) {
        Screen* here = nav_->visibleScreen();
        if (!here)
            return;
        reached_ << here->storyboardIdentifier();
        check(here);
        QSet<QString> tried;
        while (QAbstractButton* button = nextButton(here, tried)) {
            tried.insert(keyOf(button));
            const Level before = level();
            button->click();
            settle();
            answerAlerts();
            const Level after = level();
            if (after.depth() < before.depth())
                return; // the button led back
            if (after.depth() > before.depth()) {
                Screen* opened = nav_->visibleScreen();
                if (opened && depth < maxDepth_ &&
                    !reached_.contains(opened->storyboardIdentifier()))
                    visit(depth + 1);
                goBackTo(before);
            }
            if (nav_->visibleScreen() != here)
                return;
        }
    }

    Navigator* nav_;
    int maxDepth_;
    QStringList reached_;
    QStringList alerts_;
    QStringList unnamed_;
    QStringList faults_;
    int shots_ = 0;
};

} // namespace Accessibility
