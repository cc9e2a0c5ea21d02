#pragma once

#include "platform/HeightConstraint.h"
#include "platform/Screen.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class AlertController;
class Navigator;
class PdfDocument;
struct DocumentCameraScan;
struct PhotoPickerResult;

class QPushButton;
class QScrollArea;
class ToolTile;

// The hub of the app: opens every tool and runs the two flows that turn paper
// or photos into PDF files.
class HomeVC : public Screen {
    Q_OBJECT
public:
    HomeVC();

    void viewDidLoad() override;
    void viewWillAppear() override;

    // The tool buttons share one action and are told apart by their tag:
    // 0 QR scanner, 1 barcode scanner, 2 signature pad, 3 document scan,
    // 4 photos to PDF, 5 ID card scan. Any other tag does nothing.
    void toolButtonTapped(int tag);
    // The feature buttons: 1 Create QR, 2 Edit PDF.
    void featureButtonTapped(int tag);
    void settingsTapped();
    void documentsTapped();
    void signaturesTapped();
    // The templates button: the template gallery, without ad pacing.
    void DemoBtn();
    // Answers "pdfSaved".
    void showSuccessAlert();
    // The store holds a newer version: "Update Required", whose button opens the store page.
    void showUpdateAlert(const QString& displayName);
    void openStorePage();

    // The PDF names of the capture flows, stamped with `now` in the user's locale and zone.
    static QString scanFileName(const QString& scanType, const QDateTime& now);
    static QString galleryFileName(const QString& name, const QDateTime& now);
    // Why a typed PDF name cannot be used, or none: a name must stay one file in the
    // Documents folder.
    static std::optional<QString> pdfNameProblem(const QString& name);

    // The clock of the file names (tests set it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    QString currentScanType = QStringLiteral("scan");
    QList<QImage> selectedImages;
    QPointer<QWidget> vwBannerAds;
    HeightConstraint vwBannerAdsHeight;

    QPushButton* settingsBtn = nullptr;
    ToolTile* scanQRBtn = nullptr;
    ToolTile* scanBarcodeBtn = nullptr;
    ToolTile* createQRBtn = nullptr;
    ToolTile* scanDocumentBtn = nullptr;
    ToolTile* scanIDBtn = nullptr;
    ToolTile* photosToPdfBtn = nullptr;
    ToolTile* editPdfBtn = nullptr;
    ToolTile* documentsBtn = nullptr;
    ToolTile* scanHistoryBtn = nullptr;
    ToolTile* drawSignatureBtn = nullptr;
    ToolTile* signaturesBtn = nullptr;
    ToolTile* templatesBtn = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildTools();
    ToolTile* toolTile(const QString& symbol, const QString& caption, const QColor& accent,
                       int tag);
    ToolTile* featureTile(const QString& symbol, const QString& caption, const QString& detail,
                          const QColor& accent, int tag);
    ToolTile* row(const QString& symbol, const QString& caption, const QString& detail,
                  const QColor& accent);

    // Runs `action` through ad pacing; it does nothing if this screen is gone by then.
    void paced(std::function<void(HomeVC*)> action);
    void pushScreen(const QString& identifier);
    void startDocumentCamera(const QString& scanType);
    void startPhotoPicker();
    void runRatingAndUpdateChecks();
    void presentAlert(const QString& title, const QString& message);
    void openLink(const QUrl& url);
    void layoutBanner();

    QWidget* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
};
