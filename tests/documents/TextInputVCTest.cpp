/*
 * Exercises the screen where the text for a label is typed and styled, through its buttons, sheets
 * and colour picker. Each test opens the screen on the navigator, optionally with an existing
 * record, and every confirmed result is collected by the callback into `results`. What the user
 * would see is read from button tints and from character formats in the text view, then compared
 * with the record handed over. Confirming with text or going back leads to root, while confirming
 * with no text stays on the screen.
 */
#include "EditorScreenFixture.h"
#include "support/AccessibilityWalk.h"

#include "documents/TextInputVC.h"
#include "platform/ColorPicker.h"

#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <optional>

namespace {

// The tint of a format button that is switched on; one that is off is black.
const QColor systemBlue(0x00, 0x7A, 0xFF);

class TextInputTest : public DocumentScreenTest {
protected:
    // The initial record and the callback are set before the push, so they are in place when the
    // screen appears. Gives null if the storyboard yields another type.
    TextInputVC* open(std::optional<TextFormatting> initial = std::nullopt) {
        Screen* screen = storyboard->instantiate(QStringLiteral("TextInputVC"));
        auto* vc = qobject_cast<TextInputVC*>(screen);
        if (!vc)
            return nullptr;
        vc->initialFormatting = initial;
        vc->textCallback = [this](const TextFormatting& f) { results.push_back(f); };
        nav()->push(vc, false);
        settle();
        return vc;
    }
    // If the property was never set this gives an invalid QColor, which equals neither black nor
    // the blue, so a missing tint fails the comparison.
    static QColor tint(QPushButton* b) { return b->property("tintColor").value<QColor>(); }
    // The look of the character at `position` of the text view.
    static QTextCharFormat formatAt(TextInputVC* vc, int position) {
        // QTextCursor::charFormat() describes the character before the cursor, hence the + 1.
        // Position 3 of "Approved" puts the cursor at 4 and reads the "r".
        QTextCursor c(vc->textView->document());
        c.setPosition(position + 1);
        return c.charFormat();
    }
    std::vector<TextFormatting> results;
};

TEST_F(TextInputTest, ConfirmWithoutTextShowsTheErrorAndHandsNothingOver) {
    TextInputVC* vc = open();
    ASSERT_TRUE(vc);
    vc->findChild<QPushButton*>(QStringLiteral("addTextButton"))->click();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Error"));
    EXPECT_EQ(alert()->message(), QStringLiteral("Please enter some text"));
    EXPECT_EQ(alert()->actionTitles(), QStringList{QStringLiteral("OK")});
    alert()->tapAction(QStringLiteral("OK"));
    settle();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(top(), vc);

    // Spaces alone are text; confirming pops the screen.
    vc->textView->setPlainText(QStringLiteral("   "));
    vc->addTextTapped();
    settle();
    // Exactly one record also shows that the refused attempt above added nothing.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, QStringLiteral("   "));
    EXPECT_EQ(top(), root);
}

TEST_F(TextInputTest, ReEditingShowsTheRecordsLook) {
    // The three flags are bold, italic and underline, in that order. Italic is off so that a
    // mix-up with either neighbour would show in the tints.
    const TextFormatting initial{QStringLiteral("Approved"), QColor(Qt::red), 24, true, false, true,
                                 Qt::AlignRight};
    TextInputVC* vc = open(initial);
    ASSERT_TRUE(vc);
    EXPECT_EQ(vc->textView->toPlainText(), QStringLiteral("Approved"));
    EXPECT_EQ(tint(vc->boldButton), systemBlue);
    EXPECT_EQ(tint(vc->italicButton), QColor(Qt::black));
    EXPECT_EQ(tint(vc->underlineButton), systemBlue);
    EXPECT_EQ(vc->fontSizeButton->text(), QStringLiteral("24"));
    const QTextCharFormat look = formatAt(vc, 3);
    EXPECT_EQ(look.foreground().color(), QColor(Qt::red));
    EXPECT_TRUE(look.font().bold());
    EXPECT_TRUE(look.fontUnderline());
    EXPECT_EQ(look.font().pixelSize(), 24);
    EXPECT_EQ(vc->textAlignment(), Qt::AlignRight);

    // Confirming unchanged hands the same record back.
    vc->addTextTapped();
    ASSERT_EQ(results.size(), 1u);
    // Compares whole records, so a field changed by passing through the text view would fail even
    // if it looked right above.
    EXPECT_EQ(results[0], initial);
}

TEST_F(TextInputTest, SheetsSetAlignmentAndSize) {
    TextInputVC* vc = open();
    vc->textView->setPlainText(QStringLiteral("Hello"));

    vc->findChild<QPushButton*>(QStringLiteral("fontSizeButton"))->click();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Font Size"));
    EXPECT_EQ(alert()->style(), AlertController::Style::ActionSheet);
    EXPECT_EQ(alert()->actionTitles(),
              (QStringList{"12", "14", "17", "20", "24", "28", "32", "40", "Cancel"}));
    alert()->tapAction(QStringLiteral("28"));
    settle();
    EXPECT_EQ(vc->fontSizeButton->text(), QStringLiteral("28"));
    // The text was there before the size was picked, so the choice has to restyle existing
    // characters and not just later typing.
    EXPECT_EQ(formatAt(vc, 1).font().pixelSize(), 28);

    vc->findChild<QPushButton*>(QStringLiteral("alignmentButton"))->click();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Text Alignment"));
    EXPECT_EQ(alert()->actionTitles(), (QStringList{"Left", "Center", "Right", "Cancel"}));
    alert()->tapAction(QStringLiteral("Center"));
    settle();

    // The handlers are called directly. Bold is toggled twice, so the record must show it off
    // while italic, toggled once, stays on.
    vc->italicTapped();
    vc->boldTapped();
    vc->boldTapped(); // off again
    vc->addTextTapped();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].alignment, Qt::AlignHCenter);
    EXPECT_EQ(results[0].fontSize, 28);
    EXPECT_TRUE(results[0].isItalic);
    EXPECT_FALSE(results[0].isBold);
    EXPECT_FALSE(results[0].isUnderlined);
}

TEST_F(TextInputTest, PickingAColourTintsOnlyTheColourButtonAndThePreview) {
    TextInputVC* vc = open();
    vc->textView->setPlainText(QStringLiteral("Ink"));
    vc->findChild<QPushButton*>(QStringLiteral("colorButton"))->click();
    settle();
    // value(0) gives null for an empty list and the cast passes null on, so a picker that failed
    // to open stops at the ASSERT below.
    auto* picker = qobject_cast<ColorPickerViewController*>(nav()->presented().value(0));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->selectedColor(), QColor(Qt::black));
    const QColor green = ColorPickerViewController::gridColor(5, 4);
    picker->choose(green);
    // The colour takes effect on choosing, before the picker is closed with done().
    EXPECT_EQ(vc->selectedColor, green);
    picker->done();
    settle();
    EXPECT_TRUE(nav()->presented().isEmpty());
    // No format was switched on, so every other button compared here has to be black; the font
    // size button is left out.
    for (auto* b : vc->formatToolbar()->findChildren<QPushButton*>()) {
        if (b == vc->fontSizeButton)
            continue;
        EXPECT_EQ(tint(b), b->objectName() == QLatin1String("colorButton") ? green : QColor(Qt::black))
            << b->objectName().toStdString();
    }
    EXPECT_EQ(formatAt(vc, 1).foreground().color(), green);
    vc->addTextTapped();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].color, green);
}

TEST_F(TextInputTest, BackLeavesWithoutAResultAndEveryControlIsNamed) {
    TextInputVC* vc = open();
    // The controls without a name are joined into the failure message, so a failing run says which
    // ones they are.
    EXPECT_TRUE(Accessibility::unnamedControls(vc).isEmpty())
        << Accessibility::unnamedControls(vc).join(QStringLiteral(", ")).toStdString();
    vc->colorTapped();
    settle();
    ASSERT_FALSE(nav()->presented().isEmpty());
    EXPECT_TRUE(Accessibility::unnamedControls(nav()->presented().value(0)).isEmpty());
    nav()->presented().value(0)->findChild<QPushButton*>(QStringLiteral("colorPickerDone"))->click();
    settle();
    documentSnapshot(window.get(), QStringLiteral("text-input"));
    // Text is entered first so that the empty result comes from going back and not from having
    // nothing to hand over.
    vc->textView->setPlainText(QStringLiteral("Not wanted"));
    vc->findChild<QPushButton*>(QStringLiteral("backButton"))->click();
    settle();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(top(), root);
}

} // namespace
