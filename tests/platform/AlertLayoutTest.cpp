// Alerts as a person meets them in the 390 x 844 window: every line readable, nothing
// outside the window, and Return and Escape answering them.

#include "platform/Alert.h"
#include "platform/FileDialogs.h"
#include "platform/Locations.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Screen.h"
#include "platform/Storyboard.h"
#include "support/AccessibilityWalk.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test gets a shown 390 x 844 window of its own, with a bare screen as root for alerts and
// dialogs to appear over.
class AlertLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no animation to wait out, the short spins are enough for an alert to appear or go.
        Navigator::setAnimationDuration(0);
        window = std::make_unique<PhoneWindow>(&storyboard);
        window->resize(390, 844);
        window->show();
        window->navigator()->setRoot(new Screen);
        spin(10);
    }

    // One alert and its expected answers. The actions are added in list order; onReturn and
    // onEscape hold the title of the action each key should run.
    struct Case {
        const char* what;
        QString title, message;
        AlertController::Style style;
        QList<QPair<QString, AlertController::ActionStyle>> actions;
        bool field;
        QString onReturn, onEscape;
    };

    // Presents the case's alert; `answered` receives the title of the action that ran.
    AlertController* present(const Case& c, QString* answered) {
        auto* alert = new AlertController(c.title, c.message, c.style);
        // The title is copied into the lambda, but answered is a bare pointer, so the caller's
        // string has to live until the alert has been answered.
        for (const auto& [title, style] : c.actions)
            alert->addAction(title, style, [answered, t = title] { *answered = t; });
        if (c.field)
            alert->addTextField(QStringLiteral("PDF Name"));
        window->navigator()->presentAlert(alert);
        spin(10);
        return alert;
    }

    // Declared before the window, which is given its address: members are destroyed in reverse
    // order, so the storyboard goes last.
    Storyboard storyboard{QStringLiteral("Main"), nullptr};
    std::unique_ptr<PhoneWindow> window;
};

using Style = AlertController::ActionStyle;

const QString kWifiMessage =
    QStringLiteral("SSID: Casa Ana Guest Network 5 GHz\nPassword: correct-horse-battery-staple\n\n"
                   "Password has been copied to clipboard.\nTap Join to open WiFi settings.");

// The 120 pieces run to 5050 characters with no line break among them, so the label itself has to
// wrap them.
QString longText() {
    QString text;
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("line %1 of a long scanned text that wraps ").arg(i);
    return QStringLiteral("Text has been copied to clipboard:\n\n") + text + QStringLiteral("END");
}

TEST_F(AlertLayoutTest, EveryLineShowsInsideTheWindowAndTheKeysAnswer) {
    // The expected answers spell out the rule for the keys. Return picks the first default action
    // even when Cancel was added before it, and falls to Cancel when the only other choice is
    // destructive. Escape picks Cancel, or the lone OK when there is no Cancel.
    const QList<Case> cases = {
        {"Wi-Fi alert",
         QStringLiteral("WiFi Network Found"),
         kWifiMessage,
         AlertController::Style::Alert,
         {{QStringLiteral("Cancel"), Style::Cancel}, {QStringLiteral("Join"), Style::Default}},
         false,
         QStringLiteral("Join"),
         QStringLiteral("Cancel")},
        {"long scanned text",
         QStringLiteral("Scanned Text"),
         longText(),
         AlertController::Style::Alert,
         {{QStringLiteral("OK"), Style::Default}},
         false,
         QStringLiteral("OK"),
         QStringLiteral("OK")},
        {"delete confirmation",
         QStringLiteral("Delete?"),
         QStringLiteral("scan_1.pdf"),
         AlertController::Style::Alert,
         {{QStringLiteral("Delete"), Style::Destructive},
          {QStringLiteral("Cancel"), Style::Cancel}},
         false,
         QStringLiteral("Cancel"),
         QStringLiteral("Cancel")},
        {"action sheet",
         QStringLiteral("Choose type"),
         QString(),
         AlertController::Style::ActionSheet,
         {{QStringLiteral("Text"), Style::Default},
          {QStringLiteral("URL"), Style::Default},
          {QStringLiteral("WiFi"), Style::Default},
          {QStringLiteral("Cancel"), Style::Cancel}},
         false,
         QStringLiteral("Text"),
         QStringLiteral("Cancel")},
        {"name prompt",
         QStringLiteral("Save PDF"),
         QStringLiteral("Enter a name"),
         AlertController::Style::Alert,
         {{QStringLiteral("Cancel"), Style::Cancel}, {QStringLiteral("Save"), Style::Default}},
         true,
         QStringLiteral("Save"),
         QStringLiteral("Cancel")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An answer closes the alert, so each key gets a freshly presented one.
        for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
            // Starts empty, so an alert whose action never ran fails the comparison after the key
            // press.
            QString answered;
            // The QPointer becomes null if answering deletes the alert, which lets the last check
            // of the round look at it either way.
            QPointer<AlertController> alert = present(c, &answered);
            ASSERT_TRUE(alert);
            // Joining the faults and comparing with an empty string makes a failure print all of
            // them.
            EXPECT_EQ(Accessibility::layoutFaults(alert).join(u'\n').toStdString(), "");
            // Pictures are saved only when the variable names a folder. Both keys use the same
            // name, such as alert-long-scanned-text.png, so the second round overwrites the first.
            if (const QString folder = qEnvironmentVariable("VELUNOR_SHOTS"); !folder.isEmpty())
                window->grab().save(
                    QDir(folder).filePath(QStringLiteral("alert-%1.png")
                                              .arg(QString::fromLatin1(c.what).replace(
                                                  QLatin1Char(' '), QLatin1Char('-')))));
            if (auto* message = alert->findChild<QLabel*>(QStringLiteral("alertMessage"))) {
                // The whole message is there to read: scrolling reaches its last line.
                auto* scroll = alert->findChild<QScrollArea*>(QStringLiteral("alertTextScroll"));
                // A label shorter than its wrapped text would cut lines off where no scrolling
                // could reach them.
                EXPECT_GE(message->height(), message->heightForWidth(message->width()));
                // Not an ASSERT, so the key checks below still run when the scroll area is
                // missing.
                EXPECT_NE(scroll, nullptr);
                if (scroll) {
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    const QRect shown(message->mapTo(scroll->viewport(), QPoint(0, 0)),
                                      message->size());
                    // Scrolled to the end, a label 2000 high in a viewport of 500 starts at -1500
                    // and its bottom is 499. Two pixels of slack are allowed.
                    EXPECT_LE(shown.bottom(), scroll->viewport()->height() + 2);
                }
            }
            // What the alert says it will do is read before the key press, since the alert may be
            // gone afterwards.
            EXPECT_EQ(key == Qt::Key_Return ? alert->returnAction() : alert->escapeAction(),
                      key == Qt::Key_Return ? c.onReturn : c.onEscape);
            if (c.field) {
                // The field holds the focus, so the keys must answer the alert even while text is
                // being typed.
                EXPECT_TRUE(alert->textFields().first()->hasFocus());
                alert->textFields().first()->setText(QStringLiteral("Receipts"));
            }
            Accessibility::pressKey(alert, key);
            spin(10);
            EXPECT_EQ(answered, key == Qt::Key_Return ? c.onReturn : c.onEscape);
            EXPECT_TRUE(!alert || !alert->isVisible());
        }
    }
}

} // namespace

namespace {

// A file dialog fits over the phone-shaped window and opens where such files are kept.
TEST_F(AlertLayoutTest, FileDialogsFitTheWindowAndStartWherePicturesAndDocumentsAre) {
    QTemporaryDir home;
    // Set before the table below asks Locations for its folders, so that they are looked up under
    // the temporary home.
    qputenv("VELUNOR_HOME", home.path().toUtf8());
    struct Case {
        const char* what;
        QString folder;
    };
    const Case cases[] = {
        {"pictures", Locations::photoLibraryFolder()},
        {"documents", Locations::documentsFolder()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QFileDialog> dialog(FileDialogs::make(window->navigator()->visibleScreen(),
                                                              QStringLiteral("Open"), c.folder,
                                                              FileDialogs::pictureFilter()));
        // Shown without exec(), which would block here until somebody closed the dialog.
        dialog->show();
        spin(10);
        EXPECT_LE(dialog->frameGeometry().width(), window->width());
        // Both rectangles are in screen coordinates and leave out the window frame; the width
        // check above includes the dialog's frame.
        EXPECT_TRUE(window->geometry().contains(dialog->geometry()));
        // Canonical paths compare equal even when the temporary folder is reached through a link.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(c.folder).canonicalPath());
        if (const QString folder = qEnvironmentVariable("VELUNOR_SHOTS"); !folder.isEmpty())
            dialog->grab().save(QDir(folder).filePath(QStringLiteral("file-dialog.png")));
    }
    // The home folder is deleted on return, so later tests must not be pointed at it.
    qunsetenv("VELUNOR_HOME");
}

} // namespace
