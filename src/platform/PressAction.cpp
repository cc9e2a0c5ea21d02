/*
 * Lets assistive tools press custom widgets and read sliders in real units. The public functions
 * store dynamic properties on a widget, and an accessibility factory, installed once, reads them
 * to choose the interface class. The properties must be set before the interface is requested,
 * because the factory looks at them only at creation; an interface of another kind made earlier is
 * discarded and requested again.
 */
#include "PressAction.h"

#include <QAbstractButton>
#include <QAbstractSlider>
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
        // A name set explicitly wins; otherwise the button's label serves, without its mnemonic
        // marker, so "&Save" is announced as "Save". Only a copy of the label is changed.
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
        // A disabled widget offers neither press nor toggle, matching the refusal in doAction.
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
        // click() serves both press and toggle: it emits the button's usual signals and flips a
        // checkable button as a mouse click would.
        if (auto* b = button()) {
            b->click();
            return;
        }
        // Any other widget gets a Return press and release, so its own key handling does the work.
        // sendEvent delivers at once and takes no ownership, so events on the stack are enough.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &down);
        QCoreApplication::sendEvent(widget(), &up);
    }

private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }
    // Static because it runs while the base class is being constructed, before this object can be
    // used.
    static QAccessible::Role roleOf(QWidget* w) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        return b && b->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
};

const char* const kUnit = "velunorValueUnit";
const char* const kScale = "velunorValueScale";

// Presents a slider's whole-number steps multiplied by its stored scale. With 0.5 units per step,
// raw 30 is reported as 15, and setting 15 puts the slider back at 30.
class ScaledSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScaledSliderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        // The cast above names the value interface because, with two base classes, its address
        // differs from that of the object itself.
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        // Four significant digits are kept, so 12.3456 is read out as 12.35 followed by the unit.
        if (t == QAccessible::Value)
            return QStringLiteral("%1 %2").arg(QString::number(scaled(slider()->value()), 'g', 4),
                                               slider()->property(kUnit).toString());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return scaled(slider()->value()); }
    void setCurrentValue(const QVariant& value) override {
        // Rounds to the nearest step: 15.2 at 0.5 per step is 30.4, so 30. The slider itself holds
        // the result within its range.
        slider()->setValue(qRound(value.toDouble() / scale()));
    }
    QVariant maximumValue() const override { return scaled(slider()->maximum()); }
    QVariant minimumValue() const override { return scaled(slider()->minimum()); }
    QVariant minimumStepSize() const override { return scaled(slider()->singleStep()); }

private:
    // The static cast holds because the factory builds this class only for a QAbstractSlider.
    QAbstractSlider* slider() const { return static_cast<QAbstractSlider*>(widget()); }
    double scale() const { return slider()->property(kScale).toDouble(); }
    double scaled(int raw) const { return raw * scale(); }
};

// The scale is tested first, so a slider carrying both marks reports values. Null leaves unmarked
// objects to Qt's other factories.
QAccessibleInterface* pressableFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (qobject_cast<QAbstractSlider*>(object) && widget->property(kScale).isValid())
        return new ScaledSliderAccessible(widget);
    if (widget && widget->property(kPress).isValid())
        return new PressableAccessible(widget);
    return nullptr;
}

void remake(QWidget* widget);

void mark(QWidget* widget, Press how) {
    widget->setProperty(kPress, int(how));
    remake(widget);
}

void remake(QWidget* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // An interface made before the mark (a name set first announces itself) is made again.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<PressableAccessible*>(made) &&
        !dynamic_cast<ScaledSliderAccessible*>(made)) {
        // Qt caches one interface per object, so the old one must be deleted before the second
        // query can reach the factory.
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

// unitsPerStep must not be zero, since values set through the interface are divided by it. Both
// properties are stored before remake, as the factory checks for the scale.
void reportsValueIn(QAbstractSlider* slider, double unitsPerStep, const QString& unit) {
    slider->setProperty(kScale, unitsPerStep);
    slider->setProperty(kUnit, unit);
    remake(slider);
}
