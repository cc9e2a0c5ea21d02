#pragma once

#include "PdfEdit.h"
#include "platform/ImageFilters.h"
#include "platform/PdfDocument.h"
#include "platform/Screen.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class ActivityIndicatorView;
class CropViewController;
class PageOverlay;
class PdfView;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
struct TextFormatting;

// A cell of the filter strip: the filter's preview over its name.
class FilterCollectionViewCell : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QString reuseIdentifier = QStringLiteral("FilterCollectionViewCell");
    explicit FilterCollectionViewCell(QWidget* parent = nullptr);

    QLabel* filterImageView = nullptr;
    QLabel* filterLabel = nullptr;
    void setChosen(bool chosen);
    bool isChosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool chosen_ = false;
};

// The PDF editor: pages shown one at a time, re-toned by a filter, cropped, photo pages
// appended, text and signatures placed over the document, undo and redo of page changes,
// and a copy saved under a new name in the Documents folder: the pages as they were, with
// the overlays laid over the pages they were put on.
class PDFEditVC : public Screen {
    Q_OBJECT
    Q_PROPERTY(QUrl pdfURL READ url WRITE setUrl)
public:
    PDFEditVC();
    ~PDFEditVC() override;

    void viewDidLoad() override;

    QPointer<QWidget> openPDFView;
    QPointer<QPushButton> OpenPDF;
    QPointer<QLabel> pageNum;
    QPointer<QScrollArea> FilterCollectionView;
    std::optional<QUrl> pdfURL;
    QPointer<PdfView> pdfView;

    struct Filter {
        QString name;
        std::optional<ImageFilters::Kind> filter;
    };
    const std::vector<Filter> filters = {
        {QStringLiteral("Original"), std::nullopt},
        {QStringLiteral("Grayscale"), ImageFilters::Kind::Mono},
        {QStringLiteral("Sepia"), ImageFilters::Kind::Sepia},
        {QStringLiteral("Chrome"), ImageFilters::Kind::Chrome},
        {QStringLiteral("Noir"), ImageFilters::Kind::Noir},
        {QStringLiteral("Clean page"), ImageFilters::Kind::Clean},
    };
    bool isFilterViewVisible = false;
    int currentFilterIndex = 0;
    // The edit itself: pages, overlays in page points, history and the save. The screen shows it.
    PdfEdit edit;
    std::map<int, PdfPagePtr>& originalPages = edit.originalPages;
    QPointer<ActivityIndicatorView> activityIndicator;
    std::vector<PDFState>& undoStack = edit.undoStack;
    std::vector<PDFState>& redoStack = edit.redoStack;
    static constexpr int maxUndoStates = PdfEdit::maxUndoStates;

    QUrl url() const { return pdfURL.value_or(QUrl()); }
    void setUrl(const QUrl& url) {
        pdfURL = url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
    }

    // Actions.
    void BackBtn();
    void OpenPDFTapped();
    void UndoBtn();
    void redoBtn();
    void SaveBtn();
    void FilterBtn();
    void AddPageBtn();
    void AddTxtBtn();
    void AddsignatureBtn();
    void CropBtn();
    void handlePageChange();
    void handlePan(PageOverlay* overlay, QPointF translation);
    void handlePinch(PageOverlay* overlay, double scale);

    // The filter strip's delegate: item k chosen.
    void didSelectFilter(int k);
    // A picked photo, a picked file, a returned text and signature, a finished crop.
    void imagePickerDidPick(const QImage& photo);
    void documentPicked(const QUrl& url);
    void addText(const TextFormatting& formatting);
    void addSignature(const QImage& signature);
    void cropViewDidCrop(CropViewController* crop, const QImage& image);
    void cropViewDidCancel(CropViewController* crop);

    void loadPDF();
    void updatePageLabel();
    void recordState();
    void updateUndoRedoButtons();
    std::shared_ptr<PdfDocument> document() const;
    int currentPageIndex() const;
    // The page image of a page: its thumbnail at exactly its media box size, at the display's
    // scale.
    static QImage pageImage(const PdfPagePtr& page);
    // What saving proposes as the name, "Modified_" and the file's name without extension.
    QString proposedName() const;
    // Whether a work on a worker (filtering, cropping, writing) is under way.
    bool isBusy() const { return busy_ > 0; }
    // Runs when a filter, crop, added page or save has finished (tests wait for it).
    std::function<void()> onWorkFinished;
    // Runs when the filter strip's previews have been drawn.
    std::function<void()> onStripDrawn;
    // The model's id of an overlay shown on the page.
    static int overlayId(const PageOverlay* overlay);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildViews();
    void layoutViews();
    void setupFilterStrip();
    void reloadFilterStrip();
    void selectFilterCell(int k);
    void replacePage(int index, const PdfPagePtr& page);
    void presentCrop(int index, const QImage& image);
    // Says that the page on screen is past the drawing budget, and why.
    void sayPageNotDrawn(const QString& why);
    void show(const PDFState& state);
    void startBusy();
    void stopBusy();
    void alert(const QString& title, const QString& message);
    struct Saved {
        std::shared_ptr<PdfDocument> document;
        PdfStamps stamps;
    };
    void askName(std::shared_ptr<Saved> saved);
    void saveNamed(const QString& name, std::shared_ptr<Saved> saved);
    void write(const QString& target, std::shared_ptr<Saved> saved);
    void attachGestures(PageOverlay* overlay);
    void addOverlay(PageOverlay* overlay, EditOverlay model);
    // The overlay's place on screen read back into page points, and the other way round.
    void overlayMoved(PageOverlay* overlay);
    void placeOverlays();
    void updateToolStates();
    QPushButton* toolButton(const QString& symbol, const QString& caption,
                            void (PDFEditVC::*action)());

    QHBoxLayout* stripRow_ = nullptr;
    std::vector<FilterCollectionViewCell*> cells_;
    QWidget* toolbar_ = nullptr;
    QWidget* blocker_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    std::vector<QPushButton*> documentTools_;
    QObject* stripScroller_ = nullptr;
    int busy_ = 0;
    int stripGeneration_ = 0;
    bool placing_ = false;
};
