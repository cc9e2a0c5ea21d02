/*
 * Drives screen navigation and alerts in a real window. A fixture builds the window with slow
 * enough transitions to observe them halfway, and journal screens write their life-cycle calls
 * into one shared list. The tests compare that list, or flags set by completions, before and after
 * a transition ends. Alerts are operated by title or by a synthetic mouse press.
 */
#include "platform/Alert.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Screen.h"
#include "platform/Storyboard.h"
#include "support/TestUtil.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Records its life-cycle calls into a shared journal.
class JournalScreen : public Screen {
public:
    // The journal is borrowed and shared, so calls from different screens land in one list in the
    // order they really happen.
    JournalScreen(QString name, QStringList* journal) : name_(std::move(name)), journal_(journal) {}
    void viewDidLoad() override { *journal_ << name_ + QStringLiteral(".didLoad"); }
    void viewWillAppear() override { *journal_ << name_ + QStringLiteral(".willAppear"); }
    void viewDidAppear() override { *journal_ << name_ + QStringLiteral(".didAppear"); }
    void viewWillDisappear() override { *journal_ << name_ + QStringLiteral(".willDisappear"); }
    void viewDidDisappear() override { *journal_ << name_ + QStringLiteral(".didDisappear"); }

private:
    QString name_;
    QStringList* journal_;
};

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The duration is a setting shared by all navigators, so TearDown puts it back to 0 for
        // the tests that follow.
        Navigator::setAnimationDuration(120);
        window = std::make_unique<PhoneWindow>(&storyboard);
        window->show();
    }
    void TearDown() override { Navigator::setAnimationDuration(0); }
    Screen* make(const QString& name) { return new JournalScreen(name, &journal); }

    // Declared before the window, which holds its address, and so destroyed after it.
    Storyboard storyboard{QStringLiteral("Main"), nullptr};
    std::unique_ptr<PhoneWindow> window;
    QStringList journal;
};

TEST_F(NavigationTest, LifeCycleCallsComeInOrderAroundAnimatedPushAndPop) {
    Navigator* nav = window->navigator();
    nav->setRoot(make(QStringLiteral("A")));
    // Drops the entries that setting the root made.
    journal.clear();
    nav->push(make(QStringLiteral("B")), true);
    EXPECT_TRUE(nav->isTransitioning());
    // Loading and both "will" calls happen inside push itself; the "did" calls wait for the slide
    // to end.
    EXPECT_EQ(journal, (QStringList{"B.didLoad", "B.willAppear", "A.willDisappear"}));
    ASSERT_TRUE(waitUntil([&] { return !nav->isTransitioning(); }));
    EXPECT_EQ(journal.mid(3), (QStringList{"A.didDisappear", "B.didAppear"}));

    journal.clear();
    // A QPointer turns null when its object is deleted, so it can be checked safely after the pop.
    QPointer<Screen> b = nav->stack().last();
    nav->pop(true);
    // A second request during the slide finishes the first at once.
    nav->push(make(QStringLiteral("C")), false);
    // Two entries from starting the pop, two from finishing it early, then five from the
    // unanimated push. The pop must be complete before C is even loaded.
    EXPECT_EQ(journal, (QStringList{"B.willDisappear", "A.willAppear", "B.didDisappear",
                                    "A.didAppear", "C.didLoad", "C.willAppear", "A.willDisappear",
                                    "A.didDisappear", "C.didAppear"}));
    EXPECT_EQ(nav->stack().size(), 2);
    // Objects released with deleteLater go only when this event is delivered, so it is sent
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b.isNull()) << "a popped screen is released";
}

TEST_F(NavigationTest, DismissRunsItsCompletionAfterThePresentedScreenIsGone) {
    Navigator* nav = window->navigator();
    nav->setRoot(make(QStringLiteral("A")));
    bool presented = false, dismissed = false;
    nav->present(make(QStringLiteral("M")), PresentationStyle::FullScreen, true,
                 [&] { presented = true; });
    ASSERT_TRUE(waitUntil([&] { return presented; }));
    EXPECT_EQ(nav->presented().size(), 1);
    nav->dismiss(true, [&] { dismissed = true; });
    // The completion must not run inside dismiss itself while the slide is still ahead.
    EXPECT_FALSE(dismissed);
    ASSERT_TRUE(waitUntil([&] { return dismissed; }));
    EXPECT_TRUE(nav->presented().isEmpty());
    EXPECT_EQ(nav->visibleScreen(), nav->stack().first());
}

TEST_F(NavigationTest, AlertsAreDrivableByTitle) {
    Navigator* nav = window->navigator();
    nav->setRoot(make(QStringLiteral("A")));
    QString saved;
    auto* alert = new AlertController(QStringLiteral("Save"), QStringLiteral("Name the file"));
    QLineEdit* field = alert->addTextField(QStringLiteral("File name"));
    alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    // The field is read when the button is tapped, so text entered after this line is what gets
    // saved.
    alert->addAction(QStringLiteral("Save"), AlertController::ActionStyle::Default,
                     [&] { saved = field->text(); });
    nav->presentAlert(alert);
    ASSERT_EQ(nav->currentAlert(), alert);
    EXPECT_EQ(alert->textFields().first()->placeholderText(), QStringLiteral("File name"));
    EXPECT_EQ(alert->actionTitles(), (QStringList{"Cancel", "Save"}));
    alert->textFields().first()->setText(QStringLiteral("report"));
    // An unknown title reports false and leaves the alert up, as the next tap shows.
    EXPECT_FALSE(alert->tapAction(QStringLiteral("Delete")));
    EXPECT_TRUE(alert->tapAction(QStringLiteral("Save")));
    EXPECT_EQ(saved, QStringLiteral("report"));
    EXPECT_EQ(nav->currentAlert(), nullptr);
}

TEST_F(NavigationTest, TappingOutsideAnActionSheetCancelsIt) {
    Navigator* nav = window->navigator();
    nav->setRoot(make(QStringLiteral("A")));
    QStringList chosen;
    auto* sheet = new AlertController(QString(), QString(), AlertController::Style::ActionSheet);
    sheet->addAction(QStringLiteral("Delete"), AlertController::ActionStyle::Destructive,
                     [&] { chosen << QStringLiteral("Delete"); });
    sheet->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel,
                     [&] { chosen << QStringLiteral("Cancel"); });
    nav->presentAlert(sheet);
    // A press near the top left corner, away from the sheet's buttons. It is sent straight to the
    // sheet, which has to recognise it as outside.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet, &press);
    // The Cancel action's own handler runs, exactly once, rather than the sheet just closing.
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Cancel")});
}

} // namespace
