#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QFrame;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// A phone-style alert or action sheet drawn inside the window over a dimmed
// screen. Present it with Navigator::presentAlert; a button closes it and then
// runs its handler. Tests find it with Navigator::currentAlert and press
// buttons by title.
class AlertController : public QWidget {
    Q_OBJECT
public:
    enum class Style { Alert, ActionSheet };
    enum class ActionStyle { Default, Cancel, Destructive };

    AlertController(const QString& title, const QString& message, Style style = Style::Alert);

    void addAction(const QString& title, ActionStyle style = ActionStyle::Default,
                   std::function<void()> handler = {});
    QLineEdit* addTextField(const QString& placeholder, const QString& text = {});

    QString title() const { return title_; }
    QString message() const { return message_; }
    // Changes the message, also while the alert shows (a progress alert's count).
    void setMessage(const QString& message);
    Style style() const { return style_; }
    QStringList actionTitles() const;
    ActionStyle actionStyle(const QString& title) const;
    QList<QLineEdit*> textFields() const { return fields_; }

    // The titles of the actions Return and Escape answer (empty when the key answers none).
    QString returnAction() const;
    QString escapeAction() const;

    // Presses the button titled `title`; false when there is none.
    bool tapAction(const QString& title);

    // Closes the alert from code (a progress alert has no button); `completion` runs on
    // the main queue once it is gone.
    void dismiss(std::function<void()> completion = {});
    // Lays `view` on the alert's card at `frame`, in the card's coordinates.
    void addAccessoryView(QWidget* view, const QRect& frame);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Action {
        QString title;
        ActionStyle style;
        std::function<void()> handler;
    };
    void build();
    void fitCard(int width, int room);
    int preferredAction() const;
    int cancelAction() const;
    void finish(int index);

    QString title_;
    QString message_;
    Style style_;
    QList<Action> actions_;
    QList<QLineEdit*> fields_;
    QList<QPair<QWidget*, QRect>> accessories_;
    QFrame* card_ = nullptr;
    QScrollArea* textScroll_ = nullptr;
    QList<QPushButton*> buttons_;
    bool built_ = false;
};
