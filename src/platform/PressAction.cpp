#include "PressAction.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>

namespace {

const char* const kPress = "velunorPress";
enum class Press { Click = 1, Return = 2 };

class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(QWidget* w) : QAccessibleWidget(w, roleOf(w)) {}

    QString text(QAccessible::Text t) const override {
        QString answer = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && answer.isEmpty())
            if (auto* b = button())
                answer = b->text().remove(QLatin1Char('&'));
        return answer;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto* b = button(); b && b->isCheckable()) {
            s.checkable = true;
            s.checked = b->isChecked();
        }
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            names << pressAction();
            if (auto* b = button(); b && b->isCheckable())
                names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (!widget()->isEnabled() || (name != pressAction() && name != toggleAction())) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (auto* b = button()) {
            b->click();
            return;
        }
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &down);
        QCoreApplication::sendEvent(widget(), &up);
    }

private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }
    static QAccessible::Role roleOf(QWidget* w) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        return b && b->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
};

QAccessibleInterface* pressableFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kPress).isValid())
        return new PressableAccessible(widget);
    return nullptr;
}

void mark(QWidget* widget, Press how) {
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kPress, int(how));
    // An interface made before the mark (a name set first announces itself) is made again.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<PressableAccessible*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        QAccessible::queryAccessibleInterface(widget);
    }
}

} // namespace

void pressesLikeAClick(QAbstractButton* button) {
    mark(button, Press::Click);
}

void pressesLikeReturn(QWidget* widget) {
    mark(widget, Press::Return);
}
