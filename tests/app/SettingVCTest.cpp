/*
 * Drives the settings screen inside a real window and checks what its rows and language boxes do.
 * The fixture builds a storyboard and a window over a Services object whose address opener and
 * share sheet only record, so a tap ends as an entry in a list. A test writes settings.json where
 * it needs addresses, opens a new screen over a plain root and sends it mouse, keyboard or
 * accessibility input. The language choice goes through the process-wide preferences instead, so
 * that test puts them back itself.
 */
#include "support/AccessibilityWalk.h"
#include "support/TestUtil.h"

#include "ads/AdHooks.h"
#include "app/AppDelegate.h"
#include "app/SettingVC.h"
#include "components/Services.h"
#include "platform/Locations.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Preferences.h"
#include "platform/ShareSheet.h"
#include "platform/Storyboard.h"
#include "settings/RemoteSettings.h"
#include "ui/CustomView.h"

#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class RecordingShareSheet : public ShareSheet {
public:
    // Records the text and leaves the completion uncalled, so code that runs after sharing ends is
    // not exercised here.
    void present(Navigator*, QWidget*, const ShareItem& item, std::function<void()>) override {
        shared << item.text;
    }
    QStringList shared;
};

// Sends a press and a release at the centre of the widget. sendEvent delivers at once, so the
// handlers have run when this returns. The release carries NoButton as its held buttons because
// the left one is up by then.
void tap(QWidget* widget) {
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

class SettingVCTest : public ::testing::Test {
protected:
    // The services are filled in before the storyboard is given their address, and the settings
    // path exists before any test writes to it. Advertising is off because no ads component is
    // set.
    void SetUp() override {
        Navigator::setAnimationDuration(0);
        RemoteSettings::reset();
        setAdsComponent(nullptr);
        settingsPath = Locations::ensure(Locations::configFolder()) + "/settings.json";
        services.shareSheet = &sheet;
        services.openURL = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        registerShellScreens();
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        // A plain screen at the bottom gives the back button something to return to.
        window->navigator()->setRoot(new Screen);
    }
    // The settings file lies in the shared configuration folder, so leaving it would hand one
    // test's addresses to the next.
    void TearDown() override {
        window.reset();
        QFile::remove(settingsPath);
    }
    // Replaces the whole file. A failed ASSERT leaves only this helper, not the test that called
    // it.
    void writeSettings(const QByteArray& json) {
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
    // Builds a new screen on each call and pushes it without animation; the short spin lets
    // pending events such as layout run before the caller looks at it.
    SettingVC* open() {
        auto* screen = qobject_cast<SettingVC*>(storyboard->instantiate("SettingVC"));
        window->navigator()->push(screen, false);
        spin(10);
        return screen;
    }

    QString settingsPath;
    RecordingShareSheet sheet;
    QStringList opened;
    // Declared before the storyboard and the window, so it is destroyed after them and the pointer
    // they work with stays valid.
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
};

TEST_F(SettingVCTest, RowsOpenTheConfiguredAddresses) {
    struct Case {
        const char* name;
        QByteArray settings;
        QStringList opened; // after tapping terms, then privacy
        QStringList shared;
    };
    // The blanks around the privacy address are dropped before it is opened. A blank inside the
    // host, or a name without a scheme such as privacy.html, opens nothing. The store address goes
    // to the share sheet and not to the opener, hence the two lists.
    const Case cases[] = {
        {"every address set",
         R"({"TermsURL": "https://example.com/terms", "PrivacyURL": " https://example.com/privacy ",
             "StorePageURL": "https://example.com/app"})",
         {"https://example.com/terms", "https://example.com/privacy"},
         {"https://example.com/app"}},
        {"addresses that cannot be formed do nothing",
         R"({"TermsURL": "https://exa mple.com/terms", "PrivacyURL": "privacy.html",
             "StorePageURL": "https://example.com/app"})",
         {},
         {"https://example.com/app"}},
        {"nothing set", R"({"TermsURL": "", "PrivacyURL": "", "StorePageURL": ""})", {}, {}},
    };
    // All cases share one window and one pair of recorders, so each round clears the lists and has
    // to pop its screen again; the stack size of 1 at the end confirms that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.settings);
        opened.clear();
        sheet.shared.clear();
        SettingVC* settings = open();
        tap(settings->TermsUiview);
        tap(settings->PrivacyUiview);
        tap(settings->ShareUIView);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(sheet.shared, c.shared);
        EXPECT_EQ(window->navigator()->currentAlert(), nullptr) << "nothing is shown";
        settings->backButton()->click();
        spin(10);
        EXPECT_EQ(window->navigator()->stack().size(), 1) << "back pops the screen";
    }
}

TEST_F(SettingVCTest, WithAdvertisingOffTheNativeAreaCollapsesAndEveryControlIsNamed) {
    SettingVC* settings = open();
    EXPECT_EQ(settings->vwNativeAdsHeight.constant(), 0);
    EXPECT_EQ(settings->vwNativeAds->height(), 0);
    EXPECT_EQ(Accessibility::unnamedControls(settings), QStringList());
    // An empty list from the walk would also result if the rows were not seen as controls, so each
    // row is asked for its name directly.
    for (CustomView* row : {settings->ShareUIView.data(), settings->TermsUiview.data(),
                            settings->PrivacyUiview.data()})
        EXPECT_FALSE(Accessibility::announcedName(row).isEmpty());
}

// A row is a control: a screen reader's press opens its page as a tap does, and Tab shows
// where the keyboard is.
TEST_F(SettingVCTest, RowsPressThroughTheirActionAndShowKeyboardFocus) {
    writeSettings(R"({"TermsURL": "https://example.com/terms"})");
    opened.clear();
    SettingVC* settings = open();
    EXPECT_EQ(Accessibility::actionFaults(settings), QStringList());
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(settings->TermsUiview);
    // Either pointer can be null, and the calls below go through both.
    ASSERT_TRUE(row && row->actionInterface());
    EXPECT_EQ(row->role(), QAccessible::Button);
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, QStringList{"https://example.com/terms"});

    window->activateWindow();
    // The picture to compare with is taken after activation and before the focus moves, so that
    // focus is the difference between the two.
    const QImage before = window->grab().toImage();
    settings->TermsUiview->setFocus(Qt::TabFocusReason);
    spin(10);
    ASSERT_TRUE(settings->TermsUiview->hasFocus());
    EXPECT_NE(window->grab().toImage(), before) << "focus must show";
}

// The languages text is read in: English until others are chosen, any installed one can be
// ticked from the keyboard, and at least one stays ticked.
TEST_F(SettingVCTest, LanguageBoxesStoreTheChosenLanguages) {
    Preferences& preferences = Preferences::standard();
    // An empty stored text stands for no choice made, the state in which English alone is ticked.
    preferences.setText(PreferenceKeys::textLanguages, QString());
    SettingVC* settings = open();
    auto box = [settings](const char* code) {
        return settings->findChild<QCheckBox*>(QStringLiteral("language_") + QLatin1String(code));
    };
    QCheckBox* english = box("eng");
    QCheckBox* german = box("deu");
    ASSERT_TRUE(english && german) << "the English and German data come with scripts/setup";
    EXPECT_EQ(english->text(), QStringLiteral("English"));
    EXPECT_EQ(german->accessibleName(), QStringLiteral("Read text in German"));
    EXPECT_EQ(settings->findChild<QCheckBox*>(QStringLiteral("language_osd")), nullptr);
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(german->isChecked());

    // setFocus works whatever the focus policy is, so the policy is tested by itself to prove that
    // Tab can reach the box.
    EXPECT_TRUE(german->focusPolicy() & Qt::TabFocus);
    german->setFocus(Qt::TabFocusReason);
    // A check box toggles when Space is released after a press, so both events are needed.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(german, &space);
    }
    EXPECT_TRUE(german->isChecked());
    EXPECT_EQ(preferences.textValue(PreferenceKeys::textLanguages), QStringLiteral("eng+deu"));

    english->click();
    EXPECT_EQ(preferences.textValue(PreferenceKeys::textLanguages), QStringLiteral("deu"));
    // The click tries to untick the only language left; the box must stay ticked and the stored
    // text unchanged.
    german->click(); // the last one ticked
    EXPECT_TRUE(german->isChecked());
    EXPECT_EQ(preferences.textValue(PreferenceKeys::textLanguages), QStringLiteral("deu"));

    window->navigator()->pop(false);
    spin(10);
    // A second screen has to take its ticks from the stored "deu", since the first screen's boxes
    // are not reused.
    SettingVC* again = open();
    EXPECT_FALSE(again->findChild<QCheckBox*>(QStringLiteral("language_eng"))->isChecked());
    EXPECT_TRUE(again->findChild<QCheckBox*>(QStringLiteral("language_deu"))->isChecked());
    // The standard preferences outlive this test, so the choice is emptied again.
    preferences.setText(PreferenceKeys::textLanguages, QString());
    preferences.flush(); // nothing left to write while the process ends
}

} // namespace
