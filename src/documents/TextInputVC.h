/*
 * Declares the text entry screen and the two properties through which an opener talks to it. Both
 * should be set before viewDidLoad, which reads initialFormatting once; textCallback is looked up
 * when the user confirms. The look members are live state that the toolbar and the preview share.
 */
#pragma once

#include "TextFormatting.h"
#include "platform/Screen.h"

#include <QPointer>
#include <functional>
#include <optional>

class QPushButton;
class QTextEdit;
class QHBoxLayout;

// The text of a text overlay and its look: bold, italic, underline, alignment, colour and
// size, previewed live in the text view. Confirming hands one TextFormatting to the caller.
class TextInputVC : public Screen {
    Q_OBJECT
    Q_PROPERTY(TextCallback textCallback READ callback WRITE setCallback)
    Q_PROPERTY(TextFormatting initialFormatting READ initial WRITE setInitial)
public:
    TextInputVC();

    void viewDidLoad() override;

    // Guarded pointer: it turns null if the widget is destroyed, and several methods test it for
    // that.
    QPointer<QTextEdit> textView;
    TextCallback textCallback;
    TextCallback callback() const { return textCallback; }
    void setCallback(const TextCallback& callback) { textCallback = callback; }
    // In logical pixels, as systemFont uses it. Writing this or the other look members directly
    // needs a refreshPreview to become visible.
    double selectedFontSize = 17;
    QColor selectedColor = Qt::black;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderlined = false;
    // Null until formatToolbar has built the buttons.
    QPointer<QPushButton> boldButton, italicButton, underlineButton, fontSizeButton;
    std::optional<TextFormatting> initialFormatting;
    // An unset record reads as a default one, so the property cannot tell the two apart; test
    // initialFormatting itself for that.
    TextFormatting initial() const { return initialFormatting.value_or(TextFormatting{}); }
    void setInitial(const TextFormatting& formatting) { initialFormatting = formatting; }
    QPointer<QWidget> toolbarContainerView;

    // The choices in the font size sheet, in the order shown. wholeNumber labels them, so
    // fractions would be rounded.
    static inline const double fontSizes[] = {12, 14, 17, 20, 24, 28, 32, 40};

    void boldTapped();
    void italicTapped();
    void underlineTapped();
    void alignmentTapped();
    void colorTapped();
    void fontSizeTapped();
    void addTextTapped();
    void backButtonTapped();

    // The colour picker's delegate.
    void colorPickerDidSelectColor(const QColor& color);
    void colorPickerDidFinish(const QColor& color);

    // Creates the toolbar on first use and returns the same one after that.
    QWidget* formatToolbar();
    // The text view's alignment (of its first paragraph; all paragraphs share it).
    Qt::Alignment textAlignment() const;
    void setTextAlignment(Qt::Alignment alignment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshPreview();
    void tint(QPushButton* button, bool on);
    void takeColor(const QColor& color);
    void layoutViews();
    QPushButton* toolbarButton(const QString& symbol, const QString& name, const QColor& tint,
                               void (TextInputVC::*action)());

    // Owned through Qt's parent and child tree, like the widgets below.
    QWidget* formatToolbar_ = nullptr;
    QHBoxLayout* toolbarStack_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QWidget* title_ = nullptr;
};
