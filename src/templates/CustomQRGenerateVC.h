#pragma once

#include "platform/Dispatch.h"
#include "platform/Screen.h"

#include <QAbstractButton>
#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QScrollArea>
#include <QSizeF>
#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class AnimatedImageView;
class CustomQRGenerateVC;
class QLabel;
class QLineEdit;
class QPushButton;

// A cell of the template grid: a card whose `vwTemplate` holds the preview. The number
// caption and the selection ring belong to the cell, so setting up the preview leaves them.
class TemplateCell : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QString reuseIdentifier = QStringLiteral("TemplateCell");

    explicit TemplateCell(QWidget* parent = nullptr);

    QPointer<QWidget> vwTemplate;

    void setNumber(qint64 number);
    qint64 number() const { return number_; }
    void setChosen(bool chosen);
    bool isChosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF cardRect() const;

    QLabel* caption_ = nullptr;
    qint64 number_ = 0;
    bool chosen_ = false;
};

// The template grid: items flow into rows as in a flow layout, and only the cells in view
// are set up; cells that scroll out are reused for the ones coming in. The screen is its
// data source and delegate.
class TemplateGridView : public QScrollArea {
    Q_OBJECT
public:
    TemplateGridView(CustomQRGenerateVC* owner, QWidget* parent);

    // Picks up a changed item count. The list only ever grows at its end, so cells already
    // set up keep their content.
    void reloadData();
    // The cell showing `index`, when it is in view.
    TemplateCell* cellForItem(int index) const;
    QList<TemplateCell*> visibleCells() const;
    // Where item `index` sits in the scrolled content.
    QRectF frameForItem(int index) const;
    double contentHeight() const;
    void scrollToItem(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int columns() const;
    void layoutCells();
    TemplateCell* dequeueReusableCell();

    CustomQRGenerateVC* owner_;
    QWidget* content_;
    std::map<int, TemplateCell*> visible_;
    std::vector<TemplateCell*> reusable_;
    bool laying_ = false;
    bool layoutAgain_ = false;
    double dragStartY_ = 0;
    int dragStartValue_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
};

// The template workbench: a text is rendered as a QR code styled by the template whose
// number the text is, and every listed template is previewed in a grid, a page at a time.
class CustomQRGenerateVC : public Screen {
    Q_OBJECT
public:
    CustomQRGenerateVC();

    void viewDidLoad() override;

    QPointer<QLineEdit> textfield;
    QPointer<QWidget> vwQR;
    QPointer<TemplateGridView> collTemplate;
    QPointer<AnimatedImageView> qrImageView;
    QPointer<QPushButton> btnQRgenerate;
    QPointer<QPushButton> backButton;

    std::vector<qint64> templates;
    std::vector<qint64> displayedTemplates;
    static constexpr qint64 itemsPerPage = 12;
    qint64 currentPage = 0;
    bool isLoadingMore = false;

    void btnQRgenerateTap();
    void BackBtn();
    void loadTemplateIDs();
    void loadMoreTemplates();

    // Data source and delegate of `collTemplate`.
    int numberOfItemsInSection() const;
    void cellForItemAtIndexPath(TemplateCell* cell, int index);
    QSizeF sizeForItemAtIndexPath(int index) const;
    double minimumLineSpacingForSection() const { return 10; }
    double minimumInteritemSpacingForSection() const { return 10; }
    QMarginsF insetForSection() const { return QMarginsF(0, 10, 0, 10); }
    void didSelectItemAtIndexPath(int index);

    // The preview's size for a picture in an area: shrunk to fit, never enlarged.
    static QSizeF fittedSize(QSizeF picture, QSizeF area);
    // Shows `picture`, sized by the fit rule from its size in points.
    void showPreview(const QImage& picture, QSizeF pictureSize);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void renderPreview();
    void layoutViews();
    void renderCell(TemplateCell* cell, AnimatedImageView* view, qint64 number);

    // Cell previews render on a small background queue so the grid scrolls while they are
    // drawn; setting a cell up again drops the render it was waiting for.
    std::unordered_map<TemplateCell*, std::shared_ptr<std::atomic<bool>>> cellRenders_;
    OperationQueue cellQueue_{2};

    QLabel* titleLabel_ = nullptr;
    QLabel* sectionLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* emptyPreview_ = nullptr;
    qint64 chosenNumber_ = 0;
};
