/*
 * Drives the signature library screen through its buttons and row calls, then checks what the user
 * sees and what is left on disk. A record holds a shown name and a picture file name separately,
 * so the tests vary them apart: equal names, missing pictures, and names that climb out of their
 * folder. Records are saved in the preferences before the screen is pushed. Sharing goes through a
 * temporary copy named after the signature, while picking hands an image to signatureCallback and
 * closes the screen.
 */
#include "SignatureFixture.h"

#include "app/FakeAds.h"

#include "signatures/MySignatureVC.h"
#include "support/AccessibilityWalk.h"

#include <QScrollArea>

namespace {

class MySignatureVCTest : public SignatureTest {
protected:
    // Stores `records`, then opens the library on top of the root screen.
    MySignatureVC* openWith(const QList<SignatureModel>& records) {
        // Saving comes first so that the screen finds the records when it opens.
        saveSignatures(records, preferences.get());
        return push<MySignatureVC>(QStringLiteral("MySignatureVC"));
    }
    // Reads the labels of the cells rather than the stored records, so the expected names carry
    // the ".png" that the screen adds.
    QStringList rowNames(MySignatureVC* vc) const {
        QStringList names;
        for (int row = 0; row < vc->numberOfRows(); ++row)
            names << vc->cellForRow(row)->SignatureName->text();
        return names;
    }
    // Only builds the path where a shared copy would be; it creates nothing.
    QString tempCopy(const QString& name) const {
        return QDir(Locations::temporaryFolder()).filePath(name);
    }
};

TEST_F(MySignatureVCTest, RowsListTheStoredNamesAndNoDataShowsOnlyWhenEmpty) {
    MySignatureVC* empty = openWith({});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->numberOfRows(), 0);
    EXPECT_TRUE(empty->NoData->isVisible());
    snapshot(window.get(), QStringLiteral("signatures-library-empty"));
    // Takes the empty library off the stack so that the next one opens on the root screen again.
    nav()->pop(false);

    writePicture(QStringLiteral("A.png"));
    // Only A.png exists. The other two records still get rows, since the list follows the records
    // and not the files, and the repeated name is not merged.
    MySignatureVC* vc = openWith({{QStringLiteral("Ana"), QStringLiteral("A.png"), at(1)},
                                  {QStringLiteral("Bo"), QStringLiteral("missing.png"), at(2)},
                                  {QStringLiteral("Ana"), QStringLiteral("C.png"), at(3)}});
    EXPECT_EQ(rowNames(vc), (QStringList{QStringLiteral("Ana.png"), QStringLiteral("Bo.png"),
                                         QStringLiteral("Ana.png")}));
    EXPECT_FALSE(vc->NoData->isVisible());
    EXPECT_TRUE(vc->MySignatureTableview->isVisible());
    // Each control needs a name for screen readers; a failure prints the ones without.
    EXPECT_TRUE(Accessibility::unnamedControls(vc).isEmpty())
        << Accessibility::unnamedControls(vc).join(u", ").toStdString();
    snapshot(window.get(), QStringLiteral("signatures-library-rows"));
}

TEST_F(MySignatureVCTest, DeleteAsksThenRemovesFileAndRecordAndShowsNoDataAfterTheLast) {
    writePicture(QStringLiteral("A.png"));
    writePicture(QStringLiteral("B.png"));
    MySignatureVC* vc = openWith({{QStringLiteral("first"), QStringLiteral("A.png"), at(1)},
                                  {QStringLiteral("second"), QStringLiteral("B.png"), at(2)}});

    vc->cellForRow(0)->DeleteSign->click();
    AlertController* alert = nav()->currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Delete Signature"));
    EXPECT_EQ(alert->message(), QStringLiteral("Are you sure you want to delete this signature?"));
    EXPECT_EQ(alert->actionStyle(QStringLiteral("Delete")),
              AlertController::ActionStyle::Destructive);
    snapshot(window.get(), QStringLiteral("signatures-library-delete-prompt"));
    // Cancel must leave both the record and the picture, so rows and files are checked separately.
    ASSERT_TRUE(answerAlert(QStringLiteral("Cancel")));
    EXPECT_EQ(vc->numberOfRows(), 2);
    EXPECT_EQ(documentNames(), (QStringList{QStringLiteral("A.png"), QStringLiteral("B.png")}));

    vc->cellForRow(0)->DeleteSign->click();
    ASSERT_TRUE(answerAlert(QStringLiteral("Delete")));
    EXPECT_EQ(rowNames(vc), QStringList{QStringLiteral("second.png")});
    EXPECT_EQ(documentNames(), QStringList{QStringLiteral("B.png")});
    EXPECT_EQ(loadSignatures(preferences.get()).size(), 1);
    EXPECT_FALSE(vc->NoData->isVisible());

    // Rows move up after a deletion: row 0 was "first" and is now "second", so the same click
    // removes the last record.
    vc->cellForRow(0)->DeleteSign->click();
    ASSERT_TRUE(answerAlert(QStringLiteral("Delete")));
    EXPECT_EQ(vc->numberOfRows(), 0);
    EXPECT_TRUE(vc->NoData->isVisible());
    EXPECT_TRUE(documentNames().isEmpty());
    EXPECT_TRUE(loadSignatures(preferences.get()).isEmpty());
}

// The stored file name climbs out of the documents folder. Picking, sharing and deleting must all
// leave that file alone, yet deleting still has to drop the record, or the row could not be
// removed.
TEST_F(MySignatureVCTest, RecordPointingOutsideDocumentsLosesOnlyItsRecord) {
    QFile victim(home.filePath(QStringLiteral("victim.png")));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("precious");
    victim.close();
    MySignatureVC* vc =
        openWith({{QStringLiteral("evil"), QStringLiteral("../victim.png"), at(1)}});
    bool called = false;
    vc->signatureCallback = [&](const QImage&) { called = true; };

    vc->didSelectRow(0);
    EXPECT_FALSE(called);
    EXPECT_EQ(nav()->visibleScreen(), vc);

    // Capture starts after the pick, so the single line counted below comes from sharing.
    LogCapture log;
    vc->shareSignature(0);
    EXPECT_TRUE(sheet.shown.empty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Error sharing file: ")))
        << log.lines()[0].toStdString();

    vc->deleteSignature(0);
    ASSERT_TRUE(answerAlert(QStringLiteral("Delete")));
    EXPECT_EQ(vc->numberOfRows(), 0);
    // Opening for reading fails if the file was deleted, and the content check catches one that
    // was emptied or overwritten.
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("precious"));
}

TEST_F(MySignatureVCTest, ShareHandsOverACopyNamedAfterTheSignatureAndRemovesIt) {
    // Different colours give different bytes, so a copy made from the wrong picture shows up.
    const QByteArray first = writePicture(QStringLiteral("A.png"), Qt::red);
    const QByteArray second = writePicture(QStringLiteral("B.png"), Qt::blue);
    MySignatureVC* vc = openWith({{QStringLiteral("Ana"), QStringLiteral("A.png"), at(1)},
                                  {QStringLiteral("Ana"), QStringLiteral("B.png"), at(2)}});
    // A stale copy under the same name is replaced.
    QFile stale(Locations::ensure(Locations::temporaryFolder()) + QStringLiteral("/Ana.png"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    // Both signatures are called "Ana" and so use the same temporary path in turn: the stale file
    // gives way to A.png's bytes, then to B.png's.
    vc->cellForRow(0)->ShareBtn->click();
    vc->cellForRow(1)->ShareBtn->click();
    ASSERT_EQ(sheet.shown.size(), 2u);
    for (const auto& shown : sheet.shown)
        EXPECT_EQ(shown.item.filePath, tempCopy(QStringLiteral("Ana.png")));
    EXPECT_EQ(sheet.shown[0].fileBytes, first);
    EXPECT_EQ(sheet.shown[1].fileBytes, second);
    // The copy is gone after sharing, while the originals below remain: sharing copies the picture
    // and does not move it.
    EXPECT_FALSE(QFileInfo::exists(tempCopy(QStringLiteral("Ana.png"))));
    EXPECT_EQ(documentNames(), (QStringList{QStringLiteral("A.png"), QStringLiteral("B.png")}));
}

// The window's own sheet keeps the bytes it was given: the copy stays while the sheet is
// open and goes when it closes.
TEST_F(MySignatureVCTest, TheTemporaryCopyLastsAsLongAsTheSheet) {
    const QByteArray bytes = writePicture(QStringLiteral("A.png"));
    // Replaces the recording sheet with the desktop one, which stays open until dismissed, so the
    // life of the copy can be watched.
    DesktopShareSheet desktopSheet;
    services.shareSheet = &desktopSheet;
    MySignatureVC* vc = openWith({{QStringLiteral("Ana"), QStringLiteral("A.png"), at(1)}});
    vc->cellForRow(0)->ShareBtn->click();
    ShareSheetView* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shown = ShareSheetView::current(nav())) != nullptr; }));
    // The condition is never true, so this simply lets the full time pass.
    waitUntil([&] { return false; }, 300); // the sheet's rise
    EXPECT_EQ(shown->itemFileName(), QStringLiteral("Ana.png"));
    EXPECT_EQ(shown->itemBytes(), bytes);
    EXPECT_TRUE(QFileInfo::exists(tempCopy(QStringLiteral("Ana.png"))));
    snapshot(window.get(), QStringLiteral("signatures-library-share"));
    shown->dismiss();
    // Objects released with deleteLater wait for the event loop; this destroys them now, so that
    // cleanup tied to the sheet's end can run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(tempCopy(QStringLiteral("Ana.png"))); }));
    EXPECT_EQ(documentNames(), QStringList{QStringLiteral("A.png")});
}

TEST_F(MySignatureVCTest, ShareWaitsForADueInterstitial) {
    writePicture(QStringLiteral("A.png"));
    FakeAds ads;
    setAdsComponent(&ads);
    // Ads are switched on and one is loaded before the library opens, so the first share already
    // finds an interstitial due.
    RemoteSettings::shared().isGoogleAdsEnabled = true;
    RemoteSettings::shared().adGap = 1;
    InterstitialAdManager::shared().loadInterstitial();
    spin(20);
    MySignatureVC* vc = openWith({{QStringLiteral("Ana"), QStringLiteral("A.png"), at(1)}});
    vc->cellForRow(0)->ShareBtn->click();
    // The ad goes first: after the click it has been presented once and no sheet has appeared.
    EXPECT_TRUE(sheet.shown.empty());
    ASSERT_EQ(ads.presented, 1);
    // Takes the stored callback out before calling it, so it cannot run a second time. Closing the
    // ad is what lets the share go on.
    std::exchange(ads.dismiss, nullptr)();
    EXPECT_EQ(sheet.shown.size(), 1u);
    // The fake ads object lives in this test body, so it is detached before it goes away, and the
    // shared manager is reset for the tests that follow.
    setAdsComponent(nullptr);
    InterstitialAdManager::shared().reset();
}

TEST_F(MySignatureVCTest, ShareThatCannotCopyWritesOnlyTheConsoleLine) {
    writePicture(QStringLiteral("A.png"));
    const QString outside = QDir(home.path()).filePath(QStringLiteral("escaped.png"));
    // Three ways for the copy to fail: a name that climbs out of the temporary folder, a name with
    // a slash that points into a subfolder, and a picture that does not exist.
    MySignatureVC* vc = openWith({{QStringLiteral("../escaped"), QStringLiteral("A.png"), at(1)},
                                  {QStringLiteral("a/b"), QStringLiteral("A.png"), at(2)},
                                  {QStringLiteral("gone"), QStringLiteral("missing.png"), at(3)}});
    for (int row = 0; row < 3; ++row) {
        // A new capture for each row keeps the counts apart, so each failure must write exactly
        // one line.
        LogCapture log;
        vc->shareSignature(row);
        ASSERT_EQ(log.lines().size(), 1) << row;
        EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Error sharing file: ")))
            << log.lines()[0].toStdString();
        EXPECT_EQ(nav()->currentAlert(), nullptr);
    }
    EXPECT_TRUE(sheet.shown.empty());
    // The climbing name must not have left a file outside the temporary folder either.
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(MySignatureVCTest, PickHandsTheSavedPictureToTheCallbackOnceAndCloses) {
    writePicture(QStringLiteral("A.png"), Qt::green);
    MySignatureVC* vc = openWith({{QStringLiteral("gone"), QStringLiteral("missing.png"), at(1)},
                                  {QStringLiteral("Ana"), QStringLiteral("A.png"), at(2)}});
    // A list rather than a flag, so a second call of the callback would be counted.
    QList<QImage> picked;
    vc->signatureCallback = [&](const QImage& image) { picked << image; };

    vc->cellForRow(0)->click(); // its file is missing: nothing happens
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_EQ(nav()->visibleScreen(), vc);

    QPointer<MySignatureVC> library(vc);
    // The second pick arrives before the closing transition is finished and must be ignored, or
    // the callback would get the picture twice.
    vc->cellForRow(1)->click();
    vc->didSelectRow(1);
    nav()->finishTransition();
    ASSERT_EQ(picked.size(), 1);
    // The picture arrives at its pixel size with a ratio of 1, not scaled for the screen. The
    // green point and the clear one on the top edge show that colour and transparency survive
    // saving and loading.
    EXPECT_EQ(picked[0].size(), QSize(30, 12));
    EXPECT_EQ(picked[0].devicePixelRatio(), 1.0);
    EXPECT_EQ(picked[0].pixelColor(10, 6), QColor(Qt::green));
    EXPECT_EQ(picked[0].pixelColor(10, 0).alpha(), 0);
    // One screen left on the stack means the library closed and the root is showing.
    EXPECT_EQ(nav()->stack().size(), 1);
}

// With no callback set, a pick must not fail: it closes the screen as usual and leaves both the
// record and the file's bytes as they were.
TEST_F(MySignatureVCTest, PickWithoutCallbackJustClosesAndChangesNothing) {
    const QByteArray bytes = writePicture(QStringLiteral("A.png"));
    MySignatureVC* vc = openWith({{QStringLiteral("Ana"), QStringLiteral("A.png"), at(2)}});
    vc->cellForRow(0)->click();
    nav()->finishTransition();
    EXPECT_EQ(nav()->stack().size(), 1);
    EXPECT_EQ(loadSignatures(preferences.get()).size(), 1);
    QFile file(documentFile(QStringLiteral("A.png")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

} // namespace
