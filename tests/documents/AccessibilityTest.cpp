/*
 * Checks that the controls a user can reach have names a screen reader can speak. The checker is
 * first tried on small hand-made widgets, then applied to the running app by a walk through its
 * screens, once online and once offline. A walk gathers unnamed controls, faults, reached screens
 * and alerts, and the test judges those lists afterwards. The walk's verdict is worth no more than
 * the checker's, so a failure in the first test should be settled first.
 */
#include "app/ShellFixture.h"
#include "support/AccessibilityWalk.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <functional>

namespace {

// The checker itself: it must flag what a screen reader cannot name, and accept
// every way a name reaches one.
TEST(AccessibleNames, FlagsOnlyControlsAScreenReaderCannotName) {
    struct Case {
        const char* what;
        // Builds the widget as a child of the one passed in, which then owns it and deletes it.
        std::function<QWidget*(QWidget*)> make;
        bool named;
    };
    const std::vector<Case> cases = {
        {"icon-only button",
         [](QWidget* p) {
             auto* b = new QPushButton(p);
             b->setIcon(QIcon(QPixmap(16, 16)));
             return b;
         },
         false},
        {"icon-only button with a name",
         [](QWidget* p) {
             auto* b = new QPushButton(p);
             b->setAccessibleName(QStringLiteral("Close"));
             return b;
         },
         true},
        {"button with a caption",
         [](QWidget* p) { return new QPushButton(QStringLiteral("Save"), p); }, true},
        {"check box with a caption",
         [](QWidget* p) { return new QCheckBox(QStringLiteral("Remember"), p); }, true},
        {"blank check box", [](QWidget* p) { return new QCheckBox(p); }, false},
        {"text field with only a placeholder",
         [](QWidget* p) {
             auto* f = new QLineEdit(p);
             // A placeholder disappears as soon as the user types, so it does not count as a name.
             f->setPlaceholderText(QStringLiteral("PDF Name"));
             return f;
         },
         false},
        {"text field with a buddy label",
         [](QWidget* p) {
             // The buddy link is what lets Qt take the field's name from the label's text;
             // standing next to it would not be enough.
             auto* f = new QLineEdit(p);
             (new QLabel(QStringLiteral("Name"), p))->setBuddy(f);
             return f;
         },
         true},
        {"text area with a name",
         [](QWidget* p) {
             auto* t = new QTextEdit(p);
             t->setAccessibleName(QStringLiteral("Note"));
             return t;
         },
         true},
        {"blank slider", [](QWidget* p) { return new QSlider(p); }, false},
        {"label only", [](QWidget* p) { return new QLabel(QStringLiteral("Hello"), p); }, true},
    };
    for (const Case& c : cases) {
        // A fresh root for each case holds just that case's widgets, so the list is empty exactly
        // when they were all accepted.
        QWidget root;
        c.make(&root);
        EXPECT_EQ(Accessibility::unnamedControls(&root).isEmpty(), c.named) << c.what;
    }
}

// Adds nothing to ShellFixture; it gives the walk a suite name of its own.
class AccessibilityWalkTest : public ShellFixture {};

TEST_F(AccessibilityWalkTest, EveryControlOnEveryReachableScreenHasAName) {
    launch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("GetStartedVC")));
    Accessibility::ScreenWalk online(nav());
    online.walk();
    EXPECT_TRUE(online.unnamed().isEmpty()) << online.unnamed().join(u", ").toStdString();
    EXPECT_TRUE(online.faults().isEmpty()) << online.faults().join(u"\n").toStdString();
    // Without this list a walk that got stuck early would pass, as it finds no unnamed controls on
    // screens it never opened. A new screen has to be added here to be covered by that guard.
    for (const char* id :
         {"SplashVC", "GetStartedVC", "TabBarVC", "QRScanner", "BarCodeScanner", "SignatureVC",
          "PhotoPicker", "CategoryVC", "PDFEditVC", "MyDocument", "MySignatureVC", "SettingVC"})
        EXPECT_TRUE(online.reached().contains(QLatin1String(id)))
            << id << " not reached; reached: " << online.reached().join(u", ").toStdString();
    EXPECT_TRUE(online.alerts().contains(QStringLiteral("Error"))) << "document camera alert";

    // Set before the relaunch, so that the app starts without a connection and comes up on
    // internetVC instead of GetStartedVC.
    connectivity.connected = false;
    relaunch(server.url());
    ASSERT_TRUE(waitForTop(QStringLiteral("internetVC")));
    // A new walk, so that its lists hold only what the offline run met.
    Accessibility::ScreenWalk offline(nav());
    offline.walk();
    EXPECT_TRUE(offline.unnamed().isEmpty()) << offline.unnamed().join(u", ").toStdString();
    EXPECT_TRUE(offline.faults().isEmpty()) << offline.faults().join(u"\n").toStdString();
    EXPECT_TRUE(offline.alerts().contains(QStringLiteral("No internet")));
}

} // namespace
