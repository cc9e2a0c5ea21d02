#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class Screen;
class Storyboard;
class AlertController;
class QWidget;
class QVariantAnimation;

enum class PresentationStyle { Modal, FullScreen };

// The one navigation stack of the window, plus screens presented over it.
// Pushes and pops slide horizontally, presentations rise from the bottom.
class Navigator : public QObject {
    Q_OBJECT
public:
    Navigator(QWidget* host, Storyboard* storyboard);
    ~Navigator() override;

    Storyboard* storyboard() const { return storyboard_; }
    QWidget* host() const { return host_; }

    void setRoot(Screen* screen);
    void push(Screen* screen, bool animated = true);
    void pop(bool animated = true);
    void popToRoot(bool animated = true);

    void present(Screen* screen, PresentationStyle style = PresentationStyle::Modal,
                 bool animated = true, std::function<void()> completion = {});
    // Dismisses the topmost presented screen; `completion` runs once it is gone.
    void dismiss(bool animated = true, std::function<void()> completion = {});

    QList<Screen*> stack() const;
    QList<Screen*> presented() const;
    // The screen the user sees: the top presented screen, else the top of the stack.
    Screen* visibleScreen() const;

    // Alerts and action sheets are drawn inside the window above every screen.
    void presentAlert(AlertController* alert);
    AlertController* currentAlert() const;

    // Transition length in milliseconds (tests may shorten it; 0 is immediate).
    static void setAnimationDuration(int ms);
    static int animationDuration();

    // Finishes a running transition at once.
    void finishTransition();
    bool isTransitioning() const;

Q_SIGNALS:
    void stackChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Presented {
        QPointer<Screen> screen;
        PresentationStyle style;
        QPointer<QWidget> dimmer;
    };
    void layoutAll();
    QRect frameFor(Screen* screen, PresentationStyle style) const;
    void transition(Screen* incoming, Screen* outgoing, bool forward, bool animated,
                    std::function<void()> done);
    void presentTransition(Presented entry, bool appearing, bool animated,
                           std::function<void()> done);
    // Runs `step` from 0 to 1 over the transition, or finishes at once when not animated.
    void animate(bool animated, std::function<void(double)> step);

    QWidget* host_;
    Storyboard* storyboard_;
    QList<QPointer<Screen>> stack_;
    QList<Presented> presented_;
    QList<QPointer<AlertController>> alerts_;
    QPointer<QVariantAnimation> animation_;
    std::function<void()> finishAnimation_;
};
