/*
 * Drives the signature pad as a person would, with mouse drags, slider moves, clicks and alert
 * answers, then checks the drawing, the PNG in Documents and the stored list. Most tests open a
 * pad on the fixture's window, draw, and go through the save button and its name prompt. Failures
 * are covered too: an empty pad, an empty name, a damaged list, an unusable Documents folder. The
 * crop arithmetic is checked on bare images without a window, and the last test repeats the colour
 * and size choices through accessibility interfaces and a key event.
 */
#include "SignatureFixture.h"

#include "app/FakeAds.h"

#include "platform/DisplayScale.h"
#include "signatures/ColorPickerSheet.h"
#include "signatures/SignatureVC.h"
#include "signatures/SignatureView.h"
#include "support/AccessibilityWalk.h"
#include "support/MouseEvents.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <cmath>

namespace {

class SignatureVCTest : public SignatureTest {
protected:
    SignatureVC* openPad() {
        auto* pad = push<SignatureVC>(QStringLiteral("SignatureVC"));
        spin(10);
        return pad;
    }
    // A handwritten-looking line across the pad: loops riding on a slow wave.
    QList<QPointF> scribble(double width) {
        // Gives 161 points that stay inside the pad: x lies between 16 and width - 36, y between
        // 74 and 186. The factor 38 makes about six loops (38 / 2π), the factor 6 just under one
        // slow wave.
        QList<QPointF> points;
        for (int i = 0; i <= 160; ++i) {
            const double t = i / 160.0;
            const double x = 30 + t * (width - 80) + 14 * std::cos(t * 38);
            const double y = 130 - 30 * std::sin(t * 6) - 26 * std::sin(t * 38);
            points << QPointF(x, y);
        }
        return points;
    }

    // Runs the save flow up to the name prompt and answers it; false when no prompt came.
    bool saveAs(SignatureVC* pad, const QString& name) {
        // The title check tells the name prompt from the "Error" alert an empty pad raises. True
        // means that Save was pressed, not that the file was written: the failed-write test gets
        // true here and then meets an error alert.
        pad->saveButton->click();
        AlertController* prompt = nav()->currentAlert();
        if (!prompt || prompt->title() != QStringLiteral("Save Signature"))
            return false;
        prompt->textFields().value(0)->setText(name);
        return prompt->tapAction(QStringLiteral("Save"));
    }
    QStringList pngNames() const {
        return QDir(documents()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }
};

TEST_F(SignatureVCTest, SliderRoundsToOneDecimalAndRestylesTheWholeDrawing) {
    SignatureVC* pad = openPad();
    EXPECT_EQ(pad->SliderValueLbl->text(), QStringLiteral("Size: 2.0"));
    EXPECT_EQ(pad->signatureView->strokeWidth, 2.0);
    EXPECT_EQ(pad->saveButton->text(), QStringLiteral("Save Sign"));

    struct Case {
        double value;
        const char* label;
        double width;
    };
    // The slider counts hundredths of a point, so 7.46 is set as 746 and comes out as 7.5. The
    // half in 6.25 rounds up to 6.3.
    const Case cases[] = {
        {7.46, "Size: 7.5", 7.5},  {10.0, "Size: 10.0", 10.0}, {1.0, "Size: 1.0", 1.0},
        {3.14, "Size: 3.1", 3.1f}, {6.25, "Size: 6.3", 6.3f},  {2.04, "Size: 2.0", 2.0},
    };
    for (const Case& c : cases) {
        pad->sizeSlider->setValue(int(std::lround(c.value * 100)));
        EXPECT_EQ(pad->SliderValueLbl->text(), QLatin1String(c.label)) << c.value;
        // Both sides are narrowed to float because 3.1f and the double 3.1 are different numbers.
        EXPECT_FLOAT_EQ(float(pad->signatureView->strokeWidth), float(c.width)) << c.value;
    }

    // Width applies to what is already drawn: a 7.5-point line is about 15 pixels tall at 2x.
    Mouse::drag(pad->signatureView, {{40, 100}, {80, 100}, {160, 100}});
    pad->SizeSlider(7.46);
    const QImage thick = pad->signatureView->render(2.0);
    // Takes the crop's margin off again to leave the ink alone. The margin is 20 pixels before the
    // ink and 19 after it, so this holds as long as the picture's edge did not clamp it.
    const QRect area = SignatureCrop::drawnArea(thick).adjusted(20, 20, -19, -19);
    EXPECT_NEAR(area.height(), 15, 2) << area.height();
}

TEST_F(SignatureVCTest, ATapDrawsNothingAndSavingEmptyOrClearedPadAsksForASignature) {
    SignatureVC* pad = openPad();
    // A single point gives the drag nowhere to go, which makes it a tap.
    Mouse::drag(pad->signatureView, {{100, 100}});
    EXPECT_TRUE(pad->signatureView->isEmpty());

    struct Case {
        const char* what;
        bool drawThenClear;
    };
    // Both rounds use the same pad. The first saves with nothing but the tap behind it, the second
    // draws, clears and then saves.
    for (const Case& c : {Case{"after a tap", false}, Case{"after clear", true}}) {
        if (c.drawThenClear) {
            Mouse::drag(pad->signatureView, {{20, 20}, {90, 60}, {200, 40}});
            // Sets 8.0 points, so that the return to 2.0 after clearing can be seen.
            pad->sizeSlider->setValue(800);
            ASSERT_FALSE(pad->signatureView->isEmpty());
            pad->clearButton->click();
            EXPECT_EQ(pad->SliderValueLbl->text(), QStringLiteral("Size: 2.0")) << c.what;
            EXPECT_EQ(pad->signatureView->strokeWidth, 2.0) << c.what;
            EXPECT_EQ(pad->sliderValue(), 2.0) << c.what;
        }
        pad->saveButton->click();
        AlertController* alert = nav()->currentAlert();
        ASSERT_NE(alert, nullptr) << c.what;
        EXPECT_EQ(alert->title(), QStringLiteral("Error")) << c.what;
        EXPECT_EQ(alert->message(), QStringLiteral("Please create a signature before saving"))
            << c.what;
        // An alert without a text field is a plain message, so the save stopped before asking for
        // a name.
        EXPECT_TRUE(alert->textFields().isEmpty()) << c.what;
        // Closed here so that the next round cannot take this alert for its own.
        ASSERT_TRUE(alert->tapAction(QStringLiteral("OK")));
    }
    EXPECT_TRUE(pngNames().isEmpty());
}

TEST_F(SignatureVCTest, ColourChoiceTurnsTheWholeDrawingAndClearKeepsIt) {
    SignatureVC* pad = openPad();
    Mouse::drag(pad->signatureView, scribble(pad->signatureView->width()));
    pad->sizeSlider->setValue(350);
    snapshot(window.get(), QStringLiteral("signature-pad-white"));
    pad->changeColorButton->click();
    ColorPickerSheet* picker = ColorPickerSheet::current(nav());
    ASSERT_NE(picker, nullptr);
    // The picker opens on the pad's current colour, which is white until another is chosen.
    EXPECT_EQ(picker->selectedColor(), QColor(Qt::white));
    EXPECT_TRUE(Accessibility::unnamedControls(picker).isEmpty());
    ASSERT_TRUE(picker->choose(QStringLiteral("Red")));
    snapshot(window.get(), QStringLiteral("signature-pad-colours"));
    EXPECT_EQ(pad->signatureView->strokeColor, QColor(Qt::red)); // live, before Done
    picker->doneButton()->click();
    snapshot(window.get(), QStringLiteral("signature-pad-red"));

    const QImage drawn = pad->signatureView->render(2.0);
    int red = 0, other = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // Partly transparent pixels are left out, since their colour may come back rounded and
            // would count as another one.
            if (c.alpha() == 255)
                (c == QColor(Qt::red) ? red : other)++;
        }
    // Guards the next check, which a blank picture would also pass.
    EXPECT_GT(red, 100);
    EXPECT_EQ(other, 0);
    pad->clearButton->click();
    // Clearing keeps the colour, although it puts the width back to 2.0.
    EXPECT_EQ(pad->signatureView->strokeColor, QColor(Qt::red));
}

TEST_F(SignatureVCTest, SaveAsksForANameThenWritesACroppedTransparentPngAndAppendsTheRecord) {
    // A record already in the list shows whether saving appends to it or replaces it.
    saveSignatures({{QStringLiteral("older"), QStringLiteral("OLD.png"), at(5)}},
                   preferences.get());
    SignatureVC* pad = openPad();
    Mouse::drag(pad->signatureView, {{50, 100}, {100, 100}, {150, 100}});
    snapshot(window.get(), QStringLiteral("signature-pad-drawn"));

    pad->saveButton->click();
    AlertController* prompt = nav()->currentAlert();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->message(), QStringLiteral("Please enter a name for your signature"));
    EXPECT_EQ(prompt->actionTitles(),
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("Save")}));
    ASSERT_EQ(prompt->textFields().size(), 1);
    EXPECT_EQ(prompt->textFields()[0]->placeholderText(), QStringLiteral("Signature Name"));
    snapshot(window.get(), QStringLiteral("signature-pad-name-prompt"));
    ASSERT_TRUE(prompt->tapAction(QStringLiteral("Save"))); // empty name
    ASSERT_NE(nav()->currentAlert(), nullptr);
    EXPECT_EQ(nav()->currentAlert()->message(), QStringLiteral("Please enter a valid name"));
    ASSERT_TRUE(answerAlert(QStringLiteral("OK")));
    EXPECT_TRUE(pngNames().isEmpty());

    // The second of slack keeps a small difference in time or rounding from failing the date check
    // below.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Two spaces are accepted as a name and stored untrimmed; the empty name was refused above.
    ASSERT_TRUE(saveAs(pad, QStringLiteral("  ")));
    AlertController* done = nav()->currentAlert();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->title(), QStringLiteral("Success"));
    EXPECT_EQ(done->message(), QStringLiteral("Signature saved successfully"));
    snapshot(window.get(), QStringLiteral("signature-pad-saved"));

    const QStringList files = pngNames();
    ASSERT_EQ(files.size(), 1);
    // The file name is an upper-case UUID and takes nothing from the signature's name, so equal
    // names do not lead to equal files.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"))
            .match(files[0])
            .hasMatch())
        << files[0].toStdString();
    const QList<SignatureModel> list = loadSignatures(preferences.get());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, QStringLiteral("older"));
    EXPECT_EQ(list[1].name, QStringLiteral("  "));
    EXPECT_EQ(list[1].imagePath, files[0]);
    EXPECT_GE(list[1].date, before);

    // The line spans 100 points plus its round ends, at the display's scale, with 20 pixels
    // of margin (19 past the last column, as the crop counts it) on every side.
    const QImage saved(documentFile(files[0]));
    const double s = DisplayScale::scale();
    // The 100-point line gains one point at each end from its 2-point width, hence 102. At a scale
    // of 2 that is 102 * 2 + 39 = 243 pixels wide and 2 * 2 + 39 = 43 tall.
    EXPECT_NEAR(saved.width(), 102 * s + 39, 2);
    EXPECT_NEAR(saved.height(), 2 * s + 39, 2);
    // The corner lies in the margin and must stay clear, while the centre lies on the stroke and
    // has the default white.
    EXPECT_EQ(saved.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(saved.pixelColor(saved.width() / 2, saved.height() / 2), QColor(Qt::white));

    ASSERT_TRUE(done->tapAction(QStringLiteral("OK")));
    nav()->finishTransition();
    // Answering the success alert also pops the pad, which leaves the fixture's root screen alone
    // on the stack.
    EXPECT_EQ(nav()->stack().size(), 1);
}

TEST_F(SignatureVCTest, TwoSavesUnderOneNameKeepTwoFilesAndTwoRecords) {
    for (int i = 0; i < 2; ++i) {
        SignatureVC* pad = openPad();
        // The middle point moves from y = 50 to y = 60, so the two drawings differ.
        Mouse::drag(pad->signatureView, {{20, 20}, {60.0, 50.0 + 10 * i}, {140, 30}});
        ASSERT_TRUE(saveAs(pad, QStringLiteral("Me")));
        ASSERT_TRUE(answerAlert(QStringLiteral("OK")));
        // Lets the first pad finish leaving before the next round pushes another.
        nav()->finishTransition();
    }
    const QList<SignatureModel> list = loadSignatures(preferences.get());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].name, list[1].name);
    EXPECT_NE(list[0].imagePath, list[1].imagePath);
    EXPECT_EQ(pngNames().size(), 2);
}

// An unreadable stored list shows as empty; the pad's save then writes a list of one, and the
// old bytes are kept beside the preferences rather than lost.
TEST_F(SignatureVCTest, SavingOverAnUnreadableListSetsItsBytesAside) {
    // Valid JSON, but its record has no date, which is enough to make the whole list unreadable.
    const QByteArray damaged = R"([{"name":"a","imagePath":"X.png"}])";
    preferences->setData(QStringLiteral("savedSignatures"), damaged);
    SignatureVC* pad = openPad();
    Mouse::drag(pad->signatureView, {{20, 20}, {60, 50}, {140, 30}});
    ASSERT_TRUE(saveAs(pad, QStringLiteral("Me")));
    // The one record is the new signature; nothing of the damaged list is carried over.
    ASSERT_EQ(loadSignatures(preferences.get()).size(), 1);
    const QDir config(Locations::configFolder());
    const QStringList aside =
        config.entryList({QStringLiteral("savedSignatures-unreadable-*.json")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(config.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The copy must match byte for byte, not merely hold equivalent JSON.
    EXPECT_EQ(kept.readAll(), damaged);
}

TEST_F(SignatureVCTest, AFailedWriteSaysSoAndKeepsTheListUnchanged) {
    SignatureVC* pad = openPad();
    Mouse::drag(pad->signatureView, {{20, 20}, {60, 50}, {140, 30}});
    // The Documents folder cannot be made: a file stands where it should be.
    QDir(documents()).removeRecursively();
    // Names the folder directly, because documents() passes the path through Locations::ensure.
    // Opening for writing creates the empty file that stands in the folder's place.
    QFile blocker(Locations::documentsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(saveAs(pad, QStringLiteral("Me")));
    ASSERT_NE(nav()->currentAlert(), nullptr);
    EXPECT_EQ(nav()->currentAlert()->title(), QStringLiteral("Error"));
    EXPECT_EQ(nav()->currentAlert()->message(), QStringLiteral("Failed to save signature"));
    // The record must not be stored when its picture could not be written, or the list would point
    // to a file that does not exist.
    EXPECT_TRUE(loadSignatures(preferences.get()).isEmpty());
    QFile::remove(Locations::documentsFolder());
}

// Saving waits for a due interstitial and runs once it is closed.
TEST_F(SignatureVCTest, SaveWaitsForADueInterstitial) {
    FakeAds ads;
    setAdsComponent(&ads);
    // These two settings need no undoing at the end, as SetUp resets RemoteSettings before each
    // test.
    RemoteSettings::shared().isGoogleAdsEnabled = true;
    RemoteSettings::shared().adGap = 1;
    InterstitialAdManager::shared().loadInterstitial();
    spin(20);

    SignatureVC* pad = openPad();
    Mouse::drag(pad->signatureView, {{20, 20}, {60, 50}, {140, 30}});
    pad->saveButton->click();
    // With the advertisement up, the click has not led to a prompt yet; it appears once the
    // dismissal below has run.
    EXPECT_EQ(nav()->currentAlert(), nullptr);
    ASSERT_EQ(ads.presented, 1);
    // Empties the stored callback before running it, so it cannot run twice and anything it stores
    // there itself is kept.
    std::exchange(ads.dismiss, nullptr)();
    ASSERT_NE(nav()->currentAlert(), nullptr);
    EXPECT_EQ(nav()->currentAlert()->title(), QStringLiteral("Save Signature"));
    ASSERT_TRUE(answerAlert(QStringLiteral("Cancel")));
    // The fake lives on this test's stack, so the shared pointer to it has to be withdrawn before
    // the test returns.
    setAdsComponent(nullptr);
    InterstitialAdManager::shared().reset();
}

TEST(SignatureCropTest, MarginOfTwentyPixelsClampedAtThePictureEdges) {
    struct Case {
        const char* what;
        QList<QPoint> drawn;
        QRect expected;
    };
    // A pixel at x = 50 gives columns 30 to 69, 40 in all. At x = 5 the left side would start at
    // -15 and is clamped to 0, which leaves columns 0 to 24, or 25. At x = 99 the right side stops
    // at the last column, leaving 79 to 99, or 21.
    const Case cases[] = {
        {"middle", {{50, 40}}, QRect(30, 20, 40, 40)},
        {"near the left edge", {{5, 40}}, QRect(0, 20, 25, 40)},
        {"top-left corner", {{0, 0}}, QRect(0, 0, 20, 20)},
        {"bottom-right corner", {{99, 79}}, QRect(79, 59, 21, 21)},
        {"spread", {{30, 30}, {70, 50}}, QRect(10, 10, 80, 60)},
        {"nothing drawn", {}, QRect()},
    };
    for (const Case& c : cases) {
        QImage picture(100, 80, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        for (const QPoint& p : c.drawn)
            picture.setPixelColor(p, QColor(0, 0, 0, 1)); // the faintest ink still counts
        EXPECT_EQ(SignatureCrop::drawnArea(picture), c.expected) << c.what;
        const QImage cropped = SignatureCrop::crop(picture);
        // With nothing drawn the area is empty and the crop hands back the picture at its full 100
        // x 80 size.
        EXPECT_EQ(cropped.size(), c.expected.isEmpty() ? picture.size() : c.expected.size())
            << c.what;
        // A ratio of 1 makes the picture's size its pixel count, whatever scale it was drawn at.
        EXPECT_EQ(cropped.devicePixelRatio(), 1.0) << c.what;
    }
}

} // namespace

namespace {

// What a keyboard and a screen reader get: a swatch's accessibility action chooses its
// colour as a click does, and the size slider speaks points and moves half a point a key.
TEST_F(SignatureVCTest, SwatchesAndSizeWorkByKeyboardAndScreenReader) {
    SignatureVC* pad = openPad();
    pad->changeColorButton->click();
    ColorPickerSheet* picker = ColorPickerSheet::current(nav());
    ASSERT_NE(picker, nullptr);
    // The walk reports controls whose accessibility action does something other than a click, so
    // an empty list is the pass.
    EXPECT_EQ(Accessibility::actionFaults(picker), QStringList());
    auto* navy = picker->findChild<QPushButton*>(QStringLiteral("swatch_Navy"));
    ASSERT_NE(navy, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(navy);
    ASSERT_TRUE(face && face->actionInterface());
    for (const QString& action : face->actionInterface()->actionNames()) {
        // This action moves the focus and is not expected to choose a colour.
        if (action == QAccessibleActionInterface::setFocusAction())
            continue;
        // Back to white before each action, so that none passes on the colour the previous one
        // set.
        pad->signatureView->strokeColor = Qt::white;
        face->actionInterface()->doAction(action);
        EXPECT_EQ(pad->signatureView->strokeColor, QColor(0x1B, 0x2A, 0x6B)) << qPrintable(action);
        // The swatch must still be checked after several actions in a row, so an action that
        // merely flipped it would fail here.
        EXPECT_TRUE(navy->isChecked());
        EXPECT_TRUE(face->state().checked);
    }
    picker->doneButton()->click();

    pad->sizeSlider->setValue(300);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(pad->sizeSlider);
    ASSERT_TRUE(slider && slider->valueInterface());
    // The slider's own range is in hundredths, but the accessible value is in points: 300 reads as
    // 3.0.
    EXPECT_DOUBLE_EQ(slider->valueInterface()->minimumValue().toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(slider->valueInterface()->maximumValue().toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(slider->valueInterface()->currentValue().toDouble(), 3.0);
    EXPECT_EQ(slider->text(QAccessible::Value), QStringLiteral("3 points"));
    pad->sizeSlider->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // Sent straight to the slider, so the result does not depend on which widget holds the focus.
    // One key press adds half a point, 3.0 to 3.5.
    QCoreApplication::sendEvent(pad->sizeSlider, &right);
    EXPECT_EQ(pad->SliderValueLbl->text(), QStringLiteral("Size: 3.5"));
    // A value set by a screen reader has to reach the label just as a moved slider does.
    slider->valueInterface()->setCurrentValue(7.0);
    EXPECT_EQ(pad->SliderValueLbl->text(), QStringLiteral("Size: 7.0"));
}

} // namespace
