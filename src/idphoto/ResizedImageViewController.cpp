/*
 * Previews the finished ID photo and hands it, or a print sheet made from it, to the photo
 * library. The constructor builds the widgets, the setters store the picture and type, and
 * showImage() brings preview, caption and buttons in line with them once the view is loaded. Both
 * save buttons end in save(), the sheet by way of a paper menu and saveSheet(). Menu actions and
 * the library's answer may arrive late, so they hold the screen through a QPointer and check it
 * first.
 */
#include "ResizedImageViewController.h"
#include "platform/TextLabel.h"

#include "PrintSheet.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/Images.h"
#include "platform/Navigator.h"
#include "platform/PhotoLibrary.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The primary flag picks both the icon tint and the style sheet, so that the icon stands out from
// its background: white for the primary style, the brand colour on white for the other.
QPushButton* actionButton(const QString& title, const QString& name, const QString& symbol,
                          bool primary, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(54);
    button->setIconSize(QSize(20, 20));
    button->setIcon(
        Images::icon(symbol, QSize(20, 20), primary ? QColor(Qt::white) : Theme::brandStart));
    button->setStyleSheet(
        primary ? Theme::primaryButtonStyle()
                : QStringLiteral(
                      "QPushButton { color: #5B5FEF; background: white; border: 1px solid #DCDDF5;"
                      " border-radius: 16px; font-size: 17px; font-weight: 600; }"
                      "QPushButton:pressed { background: #EEEEFC; }"));
    return button;
}

// Reverses the canvas calculation, rounding to whole millimetres: 413 pixels are 34.97 mm and read
// as 35, 531 are 44.96 mm and read as 45.
QString millimetres(int pixels) {
    return QString::number(std::lround(pixels * 25.4 / IdPhoto::kDotsPerInch));
}

} // namespace

ResizedImageViewController::ResizedImageViewController() {
    const auto [column, header] = Theme::pushedScreenLayout(QStringLiteral("Your ID Photo"), this);
    backButton = header.backButton;
    connect(backButton, &QPushButton::clicked, this, &ResizedImageViewController::backButtonTapped);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 0);
    body->setSpacing(12);
    resizedImageView = newLabel(this);
    resizedImageView->setObjectName(QStringLiteral("resizedImageView"));
    resizedImageView->setAlignment(Qt::AlignCenter);
    resizedImageView->setMinimumHeight(200);
    resizedImageView->setStyleSheet(QStringLiteral("background: #E6E7EF; border-radius: 16px;"));
    // The stretch gives the preview the spare height; the caption and buttons below have none.
    body->addWidget(resizedImageView, 1);
    lblDetails = newLabel(this);
    lblDetails->setObjectName(QStringLiteral("lblDetails"));
    lblDetails->setAlignment(Qt::AlignCenter);
    lblDetails->setWordWrap(true);
    lblDetails->setFont(Theme::font(14));
    lblDetails->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    body->addWidget(lblDetails);
    saveButton = actionButton(QStringLiteral("Save to Photos"), QStringLiteral("saveButton"),
                              QStringLiteral("square.and.arrow.down"), true, this);
    printSheetButton =
        actionButton(QStringLiteral("Print Sheet"), QStringLiteral("printSheetButton"),
                     QStringLiteral("square.grid.2x2"), false, this);
    connect(saveButton, &QPushButton::clicked, this, &ResizedImageViewController::saveButtonTapped);
    connect(printSheetButton, &QPushButton::clicked, this,
            &ResizedImageViewController::printSheetTapped);
    body->addWidget(saveButton);
    body->addWidget(printSheetButton);
    column->addLayout(body, 1);
}

// A null image is stored as no image, so the rest of the class can test the optional alone. Before
// the view is loaded the picture is only kept, and viewDidLoad() shows it.
void ResizedImageViewController::setResizedImage(const QImage& image) {
    if (image.isNull())
        resizedImage.reset();
    else
        resizedImage = image;
    if (isViewLoaded())
        showImage();
}

// Numbers outside 0 to 4 clear the type, including the 5 that documentTypeNumber() reports for no
// type, so a value read from one screen can be written to another. The caption is not redrawn
// here: set the type before the image, or before the view loads.
void ResizedImageViewController::setDocumentTypeNumber(int number) {
    if (number >= 0 && number < int(DocumentType::none))
        documentType = DocumentType(number);
    else
        documentType.reset();
}

void ResizedImageViewController::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

void ResizedImageViewController::viewDidLoad() {
    showImage();
}

// The layout built in the constructor has its own header and back button, so the navigator's are
// hidden.
void ResizedImageViewController::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

// The preview is scaled to the label's size, so it is made afresh from the full picture on each
// resize; scaling the old preview again would lose detail.
void ResizedImageViewController::resizeEvent(QResizeEvent*) {
    if (isViewLoaded())
        showImage();
}

void ResizedImageViewController::showImage() {
    printSheetButton->setEnabled(resizedImage.has_value());
    saveButton->setEnabled(resizedImage.has_value());
    if (!resizedImage) {
        resizedImageView->clear();
        lblDetails->clear();
        return;
    }
    // Aspect fit, with a hairline so the white canvas shows its edges.
    const QSize box = resizedImageView->size().isEmpty() ? QSize(350, 400)
                                                         : resizedImageView->size() - QSize(32, 32);
    const double dpr = devicePixelRatioF();
    // Scaled in device pixels to stay sharp on dense screens. A 318 × 400 box at ratio 2 is 636 ×
    // 800, where a 413 × 531 photo becomes 622 × 800, shown as 311 × 400.
    QImage shown = resizedImage->scaled((QSizeF(box) * dpr).toSize(), Qt::KeepAspectRatio,
                                        Qt::SmoothTransformation);
    {
        QPainter p(&shown);
        p.setPen(QPen(QColor(0xC8, 0xCA, 0xD8), 1));
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so
        // without the adjustment its right and bottom edges would fall outside the image.
        p.drawRect(shown.rect().adjusted(0, 0, -1, -1));
    }
    // Set only after the outline is drawn, which keeps that line one device pixel wide.
    shown.setDevicePixelRatio(dpr);
    resizedImageView->setPixmap(QPixmap::fromImage(shown));
    const QSize px = resizedImage->size();
    // The type must never be DocumentType::none here: info() has no entry for it, and the result
    // is dereferenced unchecked.
    QString name =
        documentType ? IdPhoto::info(*documentType)->title + QStringLiteral(" · ") : QString();
    lblDetails->setText(name + QStringLiteral("%1 × %2 px · prints at %3 × %4 mm (300 dpi)")
                                   .arg(px.width())
                                   .arg(px.height())
                                   .arg(millimetres(px.width()), millimetres(px.height())));
    resizedImageView->setAccessibleName(QStringLiteral("ID photo, ") + lblDetails->text());
}

void ResizedImageViewController::saveButtonTapped() {
    if (resizedImage)
        save(*resizedImage, QStringLiteral("Your resized image has been saved to photos."));
}

void ResizedImageViewController::printSheetTapped() {
    Navigator* nav = navigator();
    if (!resizedImage || !nav)
        return;
    auto* sheet =
        new AlertController(QStringLiteral("Print Sheet"),
                            QStringLiteral("Copies of the photo with cut marks, at 300 dpi"),
                            AlertController::Style::ActionSheet);
    QPointer<ResizedImageViewController> self(this);
    for (PrintSheet::Paper paper : {PrintSheet::Paper::photo10x15, PrintSheet::Paper::a4}) {
        // Counted with the same layout() that compose() uses: a passport photo offers 6 copies on
        // 10 × 15 cm and 30 on A4.
        const int copies = PrintSheet::layout(resizedImage->size(), paper).copies();
        const QString title =
            PrintSheet::paperName(paper) +
            QStringLiteral(" (%1 %2)")
                .arg(copies)
                .arg(copies == 1 ? QStringLiteral("copy") : QStringLiteral("copies"));
        sheet->addAction(title, AlertController::ActionStyle::Default, [self, paper] {
            if (self)
                self->saveSheet(int(paper));
        });
    }
    sheet->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    nav->presentAlert(sheet);
}

void ResizedImageViewController::saveSheet(int paper) {
    // Checked again because the picture can be cleared while the menu is open.
    if (!resizedImage)
        return;
    const std::optional<QImage> sheet =
        PrintSheet::compose(*resizedImage, PrintSheet::Paper(paper));
    // Nothing is saved when not one copy fits or the page image cannot be created.
    if (!sheet)
        return;
    save(*sheet, QStringLiteral("Your print sheet has been saved to photos."));
}

void ResizedImageViewController::save(const QImage& picture, const QString& savedMessage) {
    PhotoLibrary* library = services() ? services()->photoLibrary : nullptr;
    if (!library)
        return;
    // The screen may be gone, or off its navigator, by the time the library answers; the outcome
    // is then dropped without an alert. The message is captured by value so that it outlives this
    // call.
    QPointer<ResizedImageViewController> self(this);
    library->saveImage(picture, [self, savedMessage](const PhotoLibrary::Outcome& outcome) {
        if (!self || !self->navigator())
            return;
        auto* alert = outcome.saved
                          ? new AlertController(QStringLiteral("Saved!"), savedMessage)
                          : new AlertController(QStringLiteral("Save error"), outcome.error);
        alert->addAction(QStringLiteral("OK"));
        self->navigator()->presentAlert(alert);
    });
}

void ResizedImageViewController::backButtonTapped() {
    if (Navigator* nav = navigator())
        nav->pop(true);
}
