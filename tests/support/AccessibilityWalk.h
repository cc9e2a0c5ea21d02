#pragma once

#include "support/TestUtil.h"

#include "platform/Alert.h"
#include "platform/Navigator.h"
#include "platform/Screen.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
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
            QString answer;
            for (const QString& t : titles)
                if (alert->actionStyle(t) == AlertController::ActionStyle::Cancel)
                    answer = t;
            if (answer.isEmpty())
                answer =
                    titles.contains(QStringLiteral("OK")) ? QStringLiteral("OK") : titles.value(0);
            if (answer.isEmpty())
                return; // an alert without buttons is closed by whoever opened it
            alert->tapAction(answer);
            settle();
        }
    }

    void goBackTo(Level target) {
        while (nav_->presented().size() > target.presented) {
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
};

} // namespace Accessibility
