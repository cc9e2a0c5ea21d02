/*
 * Lets the user type a text, choose its look and hand both to the opener as one TextFormatting.
 * The constructor makes the fixed controls; viewDidLoad adds the format toolbar and then loads
 * initialFormatting, if there is one. A tap on the toolbar changes one look member, directly or
 * through a sheet or picker, and refreshPreview rewrites the whole document from those members.
 * Alignment is the exception: it has no member and lives in the document's paragraphs, where
 * textAlignment reads it back. addTextTapped gathers everything, calls textCallback and pops the
 * screen.
 */
#include "TextInputVC.h"
#include "platform/TextLabel.h"

#include "platform/Alert.h"
#include "platform/ColorPicker.h"
#include "platform/Images.h"
#include "platform/Navigator.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {
const QColor systemBlue(0x00, 0x7A, 0xFF);
// Dynamic property keys on the toolbar buttons. The symbol name is read back when an icon must be
// redrawn in another colour; the tint records the colour it was last drawn in.
const char* kSymbol = "symbolName";
const char* kTint = "tintColor";

// For labels only: a size of 17.4 shows as "17", while selectedFontSize keeps 17.4 and hands that
// back to the caller.
QString wholeNumber(double size) {
    return QString::number(qRound(size));
}
} // namespace

// Creates the controls that exist for the screen's whole life. They get no geometry here;
// layoutViews places them on resize and at the end of viewDidLoad.
TextInputVC::TextInputVC() {
    backButton_ = Theme::iconButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), this);
    backButton_->setObjectName(QStringLiteral("backButton"));
    connect(backButton_, &QPushButton::clicked, this, [this] { backButtonTapped(); });

    auto* title = newLabel(QStringLiteral("Add Text"), this);
    title->setFont(Theme::font(20, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #14151F;"));
    title_ = title;

    textView = new QTextEdit(this);
    textView->setObjectName(QStringLiteral("textView"));
    textView->setAccessibleName(QStringLiteral("Text"));
    // Pasted text arrives without its own fonts and colours, so the document keeps the single look
    // that one TextFormatting can describe.
    textView->setAcceptRichText(false);
    textView->setPlaceholderText(QStringLiteral("Type your text"));

    addButton_ = new QPushButton(QStringLiteral("Add Text"), this);
    addButton_->setObjectName(QStringLiteral("addTextButton"));
    addButton_->setAccessibleName(QStringLiteral("Add Text"));
    addButton_->setStyleSheet(Theme::primaryButtonStyle());
    addButton_->setCursor(Qt::PointingHandCursor);
    connect(addButton_, &QPushButton::clicked, this, [this] { addTextTapped(); });
}

// Builds the toolbar first and applies initialFormatting second, because restoring the look
// redraws buttons: fontSizeButton is used there without a null test.
void TextInputVC::viewDidLoad() {
    // The frame is drawn by the style sheet; the insets are the document's margin.
    textView->setStyleSheet(QStringLiteral(
        "QTextEdit { background: white; border: 1px solid #D3D3D3; border-radius: 10px; }"));
    textView->document()->setDocumentMargin(10);
    // The widget's own font at the starting size. Later changes of size go through character
    // formats in refreshPreview and leave this font alone.
    textView->setFont(systemFont(selectedFontSize));

    toolbarContainerView = new QWidget(this);
    toolbarContainerView->setObjectName(QStringLiteral("toolbarContainerView"));
    toolbarContainerView->setAttribute(Qt::WA_StyledBackground);
    toolbarContainerView->setStyleSheet(
        QStringLiteral("#toolbarContainerView { background: white; border-radius: 10px; }"));
    auto* fill = new QHBoxLayout(toolbarContainerView);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(formatToolbar());

    if (initialFormatting) {
        const TextFormatting& f = *initialFormatting;
        // The text goes in before the alignment, since setTextAlignment formats the paragraphs
        // that exist at that moment.
        textView->setPlainText(f.text);
        selectedColor = f.color;
        selectedFontSize = f.fontSize;
        isBold = f.isBold;
        isItalic = f.isItalic;
        isUnderlined = f.isUnderlined;
        setTextAlignment(f.alignment);
        tint(boldButton, isBold);
        tint(italicButton, isItalic);
        tint(underlineButton, isUnderlined);
        fontSizeButton->setText(wholeNumber(selectedFontSize));
        fontSizeButton->setAccessibleName(QStringLiteral("Font size ") +
                                          wholeNumber(selectedFontSize));
        // Repaints the colour button, which formatToolbar drew in the default colour before the
        // record was read.
        takeColor(selectedColor);
    }
    // Needed when there is no record to restore: takeColor has then not run, and the first typed
    // character would miss the chosen format.
    refreshPreview();
    // A resize may have come before toolbarContainerView existed, so the toolbar is given its
    // place here.
    layoutViews();
}

// Makes one 36 by 36 button, wires it to a member function and appends it to the toolbar row.
// formatToolbar_ and toolbarStack_ must both exist by then. An empty symbol gives a button without
// an icon, as the font size button needs, and that button's color argument goes unused.
QPushButton* TextInputVC::toolbarButton(const QString& symbol, const QString& name,
                                        const QColor& color, void (TextInputVC::*action)()) {
    auto* button = new QPushButton(formatToolbar_);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setFlat(true);
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    button->setProperty(kSymbol, symbol);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; }"
                       "QPushButton:pressed { background: #ECEDF5; border-radius: 8px; }"));
    if (!symbol.isEmpty()) {
        button->setProperty(kTint, color);
        button->setIcon(Images::icon(symbol, QSize(22, 22), color));
    }
    // The member pointer is captured by value and called on this screen. With the screen as
    // context object, the connection ends when the screen is destroyed.
    connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    toolbarStack_->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

// Builds the toolbar on the first call and returns the same widget afterwards, so repeated calls
// add no second set of buttons. The stretches between the buttons share out the spare width
// evenly.
QWidget* TextInputVC::formatToolbar() {
    if (formatToolbar_)
        return formatToolbar_;
    // The screen is only the first parent: adding the widget to the container's layout in
    // viewDidLoad moves it into toolbarContainerView.
    formatToolbar_ = new QWidget(this);
    formatToolbar_->setObjectName(QStringLiteral("formatToolbar"));
    toolbarStack_ = new QHBoxLayout(formatToolbar_);
    toolbarStack_->setContentsMargins(16, 0, 16, 0);
    toolbarStack_->setSpacing(15);
    boldButton = toolbarButton(QStringLiteral("bold"), QStringLiteral("Bold"), Qt::black,
                               &TextInputVC::boldTapped);
    toolbarStack_->addStretch(1);
    italicButton = toolbarButton(QStringLiteral("italic"), QStringLiteral("Italic"), Qt::black,
                                 &TextInputVC::italicTapped);
    toolbarStack_->addStretch(1);
    underlineButton = toolbarButton(QStringLiteral("underline"), QStringLiteral("Underline"),
                                    Qt::black, &TextInputVC::underlineTapped);
    toolbarStack_->addStretch(1);
    auto* align = toolbarButton(QStringLiteral("text.alignleft"), QStringLiteral("Text alignment"),
                                Qt::black, &TextInputVC::alignmentTapped);
    align->setObjectName(QStringLiteral("alignmentButton"));
    toolbarStack_->addStretch(1);
    auto* colour = toolbarButton(QStringLiteral("circle.fill"), QStringLiteral("Text colour"),
                                 selectedColor, &TextInputVC::colorTapped);
    colour->setObjectName(QStringLiteral("colorButton"));
    toolbarStack_->addStretch(1);
    fontSizeButton =
        toolbarButton(QString(), QStringLiteral("Font size ") + wholeNumber(selectedFontSize),
                      QColor(), &TextInputVC::fontSizeTapped);
    fontSizeButton->setText(wholeNumber(selectedFontSize));
    // Replaces the 36 by 36 set by toolbarButton, giving two digits more room.
    fontSizeButton->setFixedSize(44, 36);
    // Appended rather than set, so the borderless and pressed rules from toolbarButton stay in
    // force.
    fontSizeButton->setStyleSheet(
        fontSizeButton->styleSheet() +
        QStringLiteral("QPushButton { color: #007AFF; font-size: 17px; }"));
    boldButton->setObjectName(QStringLiteral("boldButton"));
    italicButton->setObjectName(QStringLiteral("italicButton"));
    underlineButton->setObjectName(QStringLiteral("underlineButton"));
    fontSizeButton->setObjectName(QStringLiteral("fontSizeButton"));
    return formatToolbar_;
}

// Shows a toggle's state twice: blue or black for the eye, "On" or "Off" for assistive technology.
// The icon is drawn anew from the symbol name stored on the button, so the button must come from
// toolbarButton with a symbol.
void TextInputVC::tint(QPushButton* button, bool on) {
    if (!button)
        return;
    const QColor color = on ? systemBlue : QColor(Qt::black);
    button->setProperty(kTint, color);
    button->setIcon(Images::icon(button->property(kSymbol).toString(), QSize(22, 22), color));
    button->setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
}

// Applies the look members to all text at once. Call it after changing one of them; changing the
// member alone shows nothing.
void TextInputVC::refreshPreview() {
    if (!textView)
        return;
    QTextCharFormat format;
    format.setFont(systemFont(selectedFontSize, isBold, isItalic));
    format.setForeground(selectedColor);
    format.setFontUnderline(isUnderlined);
    QTextCursor all(textView->document());
    all.select(QTextCursor::Document);
    // Replaces the formats instead of merging them, so a trait just switched off leaves no trace.
    // In an empty document this selection covers no characters, and the look is carried by the
    // current format set below.
    all.setCharFormat(format);
    // What is typed next takes the same look.
    textView->setCurrentCharFormat(format);
}

void TextInputVC::boldTapped() {
    isBold = !isBold;
    tint(boldButton, isBold);
    refreshPreview();
}

void TextInputVC::italicTapped() {
    isItalic = !isItalic;
    tint(italicButton, isItalic);
    refreshPreview();
}

void TextInputVC::underlineTapped() {
    isUnderlined = !isUnderlined;
    tint(underlineButton, isUnderlined);
    refreshPreview();
}

// The horizontal part of the first paragraph's alignment. Vertical bits are masked off, so
// AlignHCenter with AlignVCenter gives AlignHCenter, and no horizontal bit at all counts as left.
Qt::Alignment TextInputVC::textAlignment() const {
    if (!textView)
        return Qt::AlignLeft;
    const Qt::Alignment a = textView->document()->begin().blockFormat().alignment();
    return a & Qt::AlignHorizontal_Mask ? a & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
}

// Aligns every paragraph now in the document. Merging changes the alignment and keeps other
// paragraph properties; an empty document still has one paragraph to carry it.
void TextInputVC::setTextAlignment(Qt::Alignment alignment) {
    if (!textView)
        return;
    QTextCursor all(textView->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setAlignment(alignment);
    all.mergeBlockFormat(block);
    textView->setAlignment(alignment);
}

// Offers the three alignments in an action sheet. Nothing changes until a choice is made, and
// Cancel has no handler.
void TextInputVC::alignmentTapped() {
    if (!navigator())
        return;
    auto* sheet = new AlertController(QStringLiteral("Text Alignment"), QString(),
                                      AlertController::Style::ActionSheet);
    // The sheet's handlers may run after this screen is gone; the guarded pointer is then null and
    // they do nothing.
    QPointer<TextInputVC> self(this);
    const std::pair<QString, Qt::Alignment> choices[] = {
        {QStringLiteral("Left"), Qt::AlignLeft},
        {QStringLiteral("Center"), Qt::AlignHCenter},
        {QStringLiteral("Right"), Qt::AlignRight}};
    // The init capture gives each handler its own copy of the alignment, since the binding refers
    // to an array that ends with this function.
    for (const auto& [title, alignment] : choices)
        sheet->addAction(title, AlertController::ActionStyle::Default,
                         [self, alignment = alignment] {
                             if (self)
                                 self->setTextAlignment(alignment);
                         });
    sheet->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    navigator()->presentAlert(sheet);
}

// Offers the sizes in fontSizes. A restored size outside that list, such as 18, stays in force
// until the user picks another.
void TextInputVC::fontSizeTapped() {
    if (!navigator())
        return;
    auto* sheet = new AlertController(QStringLiteral("Font Size"), QString(),
                                      AlertController::Style::ActionSheet);
    QPointer<TextInputVC> self(this);
    for (double size : fontSizes)
        sheet->addAction(wholeNumber(size), AlertController::ActionStyle::Default, [self, size] {
            if (!self)
                return;
            // The member, the visible label and the accessible name change together, then the
            // preview follows.
            self->selectedFontSize = size;
            self->fontSizeButton->setText(wholeNumber(size));
            self->fontSizeButton->setAccessibleName(QStringLiteral("Font size ") +
                                                    wholeNumber(size));
            self->refreshPreview();
        });
    sheet->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    navigator()->presentAlert(sheet);
}

// Opens the picker on the current colour. Both of its callbacks end in takeColor, so a colour
// shows in the text as soon as it is reported. The earlier colour is not kept here.
void TextInputVC::colorTapped() {
    if (!navigator())
        return;
    auto* picker = new ColorPickerViewController();
    picker->setSelectedColor(selectedColor);
    QPointer<TextInputVC> self(this);
    picker->didSelectColor = [self](const QColor& c) {
        if (self)
            self->colorPickerDidSelectColor(c);
    };
    picker->didFinish = [self](const QColor& c) {
        if (self)
            self->colorPickerDidFinish(c);
    };
    navigator()->present(picker, PresentationStyle::Modal, true);
}

void TextInputVC::colorPickerDidSelectColor(const QColor& color) {
    takeColor(color);
}
// Applying the last colour a second time is harmless, because takeColor overwrites and does not
// accumulate.
void TextInputVC::colorPickerDidFinish(const QColor& color) {
    takeColor(color);
}

// Sets the colour in the member, the text and the toolbar's colour button. Without a toolbar the
// first two still happen.
void TextInputVC::takeColor(const QColor& color) {
    selectedColor = color;
    refreshPreview();
    if (!formatToolbar_)
        return;
    // No member points to the colour button, so it is found by its symbol name. Direct children
    // are enough, as toolbarButton parents its buttons to formatToolbar_.
    for (auto* button : formatToolbar_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->property(kSymbol).toString() != QLatin1String("circle.fill"))
            continue;
        button->setProperty(kTint, color);
        button->setIcon(Images::icon(QStringLiteral("circle.fill"), QSize(22, 22), color));
    }
}

// Only a text of zero length is refused: spaces or a lone line break count as text. A refusal
// leaves the screen open and the callback uncalled.
void TextInputVC::addTextTapped() {
    const QString text = textView ? textView->document()->toPlainText() : QString();
    if (text.isEmpty()) {
        if (navigator()) {
            auto* alert = new AlertController(QStringLiteral("Error"),
                                              QStringLiteral("Please enter some text"));
            alert->addAction(QStringLiteral("OK"));
            navigator()->presentAlert(alert);
        }
        return;
    }
    const TextFormatting result{text,     selectedColor, selectedFontSize, isBold,
                                isItalic, isUnderlined,  textAlignment()};
    // The caller gets its result before the screen is popped. The callback must leave this screen
    // alive, since navigator() is read right after it.
    if (textCallback)
        textCallback(result);
    if (navigator())
        navigator()->pop(true);
}

// Leaves without calling textCallback, so the opener hears nothing and its text stays as it was.
void TextInputVC::backButtonTapped() {
    if (navigator())
        navigator()->pop(true);
}

// Stacks the controls from the top down. With no top inset and a width of 390, the title is 250
// wide, the text view spans y 68 to 288, the toolbar 296 to 340 and the button 368 to 420.
// QRect::bottom() is the last row inside the rectangle, 287 here, hence the + 1.
void TextInputVC::layoutViews() {
    const int top = safeAreaInsets().top();
    const int w = width();
    backButton_->move(16, top + 8);
    title_->setGeometry(70, top + 8, w - 140, 44);
    textView->setGeometry(16, top + 68, w - 32, 220);
    // Null until viewDidLoad has run, and resize events can come earlier.
    if (toolbarContainerView)
        toolbarContainerView->setGeometry(16, textView->geometry().bottom() + 1 + 8, w - 32, 44);
    addButton_->setGeometry(16, textView->geometry().bottom() + 1 + 8 + 44 + 28, w - 32, 52);
}

void TextInputVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    layoutViews();
}

void TextInputVC::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}
