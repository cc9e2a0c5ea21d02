/*
 * Lays out a finished QR code on a card and sends it, still or animated, to the photo library or
 * the share sheet. A still picture goes out as it is shown; an animated result is first stepped
 * frame by frame on the main thread, then drawn and encoded on the global queue, and its bytes
 * come back to the main queue. One busy flag keeps a second save or share from starting meanwhile,
 * and answers are dropped once the screen is closed or destroyed. The temporary GIF has one fixed
 * path, so a process-wide generation number decides which share may write or delete it.
 */
#include "ShowQRCode.h"
#include "platform/TextLabel.h"

#include "components/AnimatedImageView.h"
#include "components/Services.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Alert.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/Images.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/PhotoLibrary.h"
#include "platform/ShareSheet.h"
#include "templates/AnimatedRenderer.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <atomic>

namespace {

constexpr int kCardRadius = 15;
// White margin in points between the card's edge and the picture, on all four sides. Twice this
// value, 40, is also the least height layoutViews gives the card.
constexpr int kImageInset = 20;
constexpr int kSideMargin = 24;

// Read when the share sheet's callback runs, not when sharing starts, so a changed value also
// applies to a sheet that is already open.
int gTemporaryFileLifetimeMs = 60 * 1000;
// Each share writes the temporary GIF afresh; only the latest write's removal may delete it.
std::atomic<int> gTemporaryGifGeneration{0};

// The rounded white card the result sits on.
class ResultCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    }
};

// A translucent cover over the card while a GIF is made.
class BusyCover : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The corner radius must match the card's, or the cover's corners would stick out past it. An
    // alpha of 200 out of 255 lets the code show faintly through.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    }
};

QString secondaryButtonStyle() {
    return QStringLiteral(
        "QPushButton { color: #5B5FEF; background: white; border: 1px solid #DCDDF5;"
        " border-radius: 16px; font-size: 17px; font-weight: 600; }"
        "QPushButton:pressed { background: #EEEEFC; }"
        "QPushButton:disabled { color: #A9ABD9; }");
}

QPushButton* makeButton(const QString& title, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(20, 20));
    return button;
}

} // namespace

// Both tests are needed: the pointer turns null once the screen is destroyed, while closed_ covers
// the time between the tap on Close and the destruction, when the object is still alive.
bool ShowQRCode::isOpen(const QPointer<ShowQRCode>& screen) {
    return screen && !screen->closed_;
}

// What the worker hands back to the main queue. An empty writeError doesn't prove that a file was
// written: it is also empty when no path was given or when a newer generation made the worker skip
// the write.
struct ShowQRCode::ComposedGif {
    std::optional<QByteArray> bytes;
    QString writeError; // when writing it to a file was asked for and failed
};

// Negative values become 0, which asks for the removal with no delay after the sheet's callback.
void ShowQRCode::setTemporaryFileLifetime(int milliseconds) {
    gTemporaryFileLifetimeMs = std::max(0, milliseconds);
}

ShowQRCode::ShowQRCode() {
    setAutoFillBackground(false);

    closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("CloseBtn"));
    closeButton->setAccessibleName(QStringLiteral("Close"));
    closeButton->setToolTip(QStringLiteral("Close"));
    closeButton->setIcon(Images::icon(QStringLiteral("xmark"), QSize(18, 18), Theme::ink));
    closeButton->setIconSize(QSize(18, 18));
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: none; border-radius: 20px; }"
                       "QPushButton:pressed { background: #E8E8F0; }"));
    connect(closeButton, &QPushButton::clicked, this, [this] { CloseBtn(); });

    titleLabel_ = Theme::titleLabel(QStringLiteral("Your QR Code"), this, 20);
    captionLabel_ = Theme::bodyLabel(QString(), this);
    captionLabel_->setFont(Theme::font(14));

    ShowQR = new ResultCard(this);
    ShowQR->setObjectName(QStringLiteral("ShowQR"));

    // The cover is a child of the card, so it moves with the card and leaves the Close button
    // reachable while work is running. It starts hidden, and setBusy sizes and raises it each time
    // it is shown.
    busyCover_ = new BusyCover(ShowQR);
    auto* busyColumn = new QVBoxLayout(busyCover_);
    busyColumn->addStretch(1);
    busyIndicator_ = new ActivityIndicatorView(busyCover_, Theme::brandStart);
    busyIndicator_->setFixedSize(48, 48);
    busyColumn->addWidget(busyIndicator_, 0, Qt::AlignHCenter);
    busyLabel_ = newLabel(busyCover_);
    busyLabel_->setFont(Theme::font(15, QFont::DemiBold));
    busyLabel_->setStyleSheet(QStringLiteral("color: #14151F;"));
    busyLabel_->setAlignment(Qt::AlignCenter);
    busyColumn->addWidget(busyLabel_);
    busyColumn->addStretch(1);
    busyCover_->hide();

    shareButton = makeButton(QStringLiteral("Share"), QStringLiteral("ShareQRCodeBtn"), this);
    shareButton->setStyleSheet(secondaryButtonStyle());
    shareButton->setIcon(
        Images::icon(QStringLiteral("square.and.arrow.up"), QSize(20, 20), Theme::brandStart));
    connect(shareButton, &QPushButton::clicked, this, [this] { ShareQRCodeBtn(); });

    saveButton =
        makeButton(QStringLiteral("Save to Photos"), QStringLiteral("SaveQRCodeGallaryBtn"), this);
    saveButton->setStyleSheet(Theme::primaryButtonStyle() +
                              QStringLiteral("QPushButton:disabled { background: #B4B6EE; }"));
    saveButton->setIcon(
        Images::icon(QStringLiteral("square.and.arrow.down"), QSize(20, 20), QColor(Qt::white)));
    connect(saveButton, &QPushButton::clicked, this, [this] { SaveQRCodeGallaryBtn(); });

    updateCaption();
}

// The picture is the screen's content: a screen reader names it after what the code holds.
void ShowQRCode::nameCodePicture(QWidget* view) const {
    // Line breaks and runs of spaces in the payload shrink to single spaces, and the spoken name
    // is cut to 200 characters so that a long payload isn't read out in full. A payload of nothing
    // but white space gets the plain name.
    const QString text = codeText.simplified();
    view->setAccessibleName(text.isEmpty() ? QStringLiteral("QR code")
                                           : QStringLiteral("QR code for ") + text.left(200));
}

void ShowQRCode::viewDidLoad() {
    layoutViews();
    // An opener that waited before presenting may find the animation already adopted:
    // it stays the result, over the still view.
    AnimatedImageView* adopted =
        imageView && imageView->animatedImage() ? imageView.data() : nullptr;
    // An earlier view without an animation is replaced. Detaching it at once takes it off the card
    // before the deferred deletion runs, so layoutViews no longer finds it among the card's
    // children.
    if (imageView && !adopted) {
        imageView->setParent(nullptr);
        imageView->deleteLater();
    }
    auto* view = new AnimatedImageView(ShowQR);
    view->setObjectName(QStringLiteral("imageView"));
    nameCodePicture(view);
    view->setGeometry(
        ShowQR->rect().adjusted(kImageInset, kImageInset, -kImageInset, -kImageInset));
    view->setContentMode(AnimatedImageView::ContentMode::AspectFit);
    view->setCornerRadius(10);
    Log::line(QStringLiteral("🖼 Setting up static image"));
    if (qrImage)
        view->setImage(*qrImage);
    view->show();
    // With an adopted animation the new still view goes to the bottom and imageView keeps pointing
    // at the animation, because saving and sharing read their content from imageView. Otherwise
    // the still view becomes the result.
    if (adopted)
        view->lower();
    else
        imageView = view;
    // A newly created child lies above its older siblings, so the cover has to be put back on top
    // in case work is already running.
    busyCover_->raise();
}

// The mode and the text are set before the renderer is called, since adoptImageView names the new
// view from codeText and layoutViews checks animated_ to give the card a square shape. Both
// callbacks hold a guarded pointer, so a renderer that answers after the screen is gone gets null
// or does nothing.
void ShowQRCode::startAnimatedResult(const QString& payload, const Template& t) {
    animated_ = true;
    codeText = payload;
    updateCaption();
    QPointer<ShowQRCode> self(this);
    ::startAnimatedResult(payload, t,
                          AnimatedRenderer::ResultTarget{this, ShowQR.data(),
                                                         [self]() -> AnimatedImageView* {
                                                             return self ? self->imageView.data()
                                                                         : nullptr;
                                                         },
                                                         [self](AnimatedImageView* view) {
                                                             if (self)
                                                                 self->adoptImageView(view);
                                                         }});
}

// From here on save and share work on this view. A view adopted while work is running would cover
// the busy cover, hence the raise; when idle, the cover is hidden and the next setBusy raises it
// anyway.
void ShowQRCode::adoptImageView(AnimatedImageView* view) {
    view->setObjectName(QStringLiteral("gifView"));
    nameCodePicture(view);
    imageView = view;
    if (busy_)
        busyCover_->raise();
}

// Children that aren't widgets, such as timers, are skipped. The first widget child decides: if it
// is of another class the answer is null, and later children are not looked at.
AnimatedImageView* ShowQRCode::overlayView() const {
    if (!imageView)
        return nullptr;
    // The code lies over the GIF as the view's first sub-view.
    for (QObject* child : imageView->children())
        if (child->isWidgetType())
            return qobject_cast<AnimatedImageView*>(child);
    return nullptr;
}

PhotoLibrary* ShowQRCode::photoLibrary() const {
    return services() ? services()->photoLibrary : nullptr;
}

// The flag is set before dismissing, so an answer that arrives while the screen is on its way out
// already finds isOpen false and shows no alert.
void ShowQRCode::CloseBtn() {
    // Work still running for this screen ends quietly: nothing is shown over a closed screen.
    closed_ = true;
    if (navigator())
        navigator()->dismiss(true);
}

// A still picture is handed straight to the library. An animated result takes two steps,
// composeAnimatedGIF and then addGifToLibrary, each with its own text on the busy cover.
void ShowQRCode::SaveQRCodeGallaryBtn() {
    if (!imageView) {
        Log::line(QStringLiteral("❌ No image view found"));
        return;
    }
    if (busy_)
        return;
    QPointer<ShowQRCode> self(this);
    if (!imageView->animatedImage()) {
        const QImage picture = imageView->currentImage();
        if (picture.isNull())
            return;
        PhotoLibrary* library = photoLibrary();
        if (!library) {
            showResultAlert(QStringLiteral("Error"),
                            QStringLiteral("Failed to save image: the photo library is not "
                                           "available"));
            return;
        }
        setBusy(true, QStringLiteral("Saving…"));
        library->saveImage(picture, [self](const PhotoLibrary::Outcome& outcome) {
            if (!isOpen(self))
                return;
            self->setBusy(false);
            if (outcome.saved)
                self->showResultAlert(QStringLiteral("Success"),
                                      QStringLiteral("QR code saved to gallery!"));
            else
                self->showResultAlert(QStringLiteral("Error"),
                                      QStringLiteral("Failed to save image: ") + outcome.error);
        });
        return;
    }
    // The empty path asks for the bytes alone: no temporary file is written and the generation
    // number stays as it is, so a GIF shared earlier keeps its own removal.
    composeAnimatedGIF(QString(), [self](const ComposedGif& composed) {
        if (self && composed.bytes)
            self->addGifToLibrary(*composed.bytes);
    });
}

void ShowQRCode::addGifToLibrary(const QByteArray& gif) {
    // The lambda holds a plain this, so it may run only while the screen is known to exist: here
    // directly, or in the library's answer after isOpen has passed.
    auto finish = [this](const PhotoLibrary::Outcome& outcome) {
        setBusy(false);
        if (outcome.saved) {
            showResultAlert(QStringLiteral("Success"),
                            QStringLiteral("Animated QR code saved to gallery!"));
            return;
        }
        showResultAlert(
            QStringLiteral("Error"),
            QStringLiteral("Failed to save animated QR code: ") +
                (outcome.error.isEmpty() ? QStringLiteral("Unknown error") : outcome.error));
    };
    PhotoLibrary* library = photoLibrary();
    if (!library) {
        // A missing library goes through the same path as a failed save, so the alert reads
        // "Failed to save animated QR code: the photo library is not available".
        finish({false, QStringLiteral("the photo library is not available"), {}});
        return;
    }
    setBusy(true, QStringLiteral("Saving…"));
    QPointer<ShowQRCode> self(this);
    library->addPhotoAsset(gif, [self, finish](const PhotoLibrary::Outcome& outcome) {
        if (isOpen(self))
            finish(outcome);
    });
}

// The GIF route needs an animated view and a code picture lying over it. If either is missing, the
// picture currently shown is shared as a still, with no file and no busy cover.
void ShowQRCode::ShareQRCodeBtn() {
    if (!imageView) {
        Log::line(QStringLiteral("❌ No image view found"));
        return;
    }
    if (busy_)
        return;
    AnimatedImageView* overlay = overlayView();
    if (imageView->animatedImage() && overlay && !overlay->currentImage().isNull()) {
        const QString path =
            QDir(Locations::ensure(Locations::temporaryFolder())).filePath(kTemporaryGifName);
        // Registered before the GIF is made, so that quitting at any point after the write finds
        // the removal in place.
        removeTemporaryGifOnQuit();
        QPointer<ShowQRCode> self(this);
        composeAnimatedGIF(path, [self, path](const ComposedGif& composed) {
            if (!self || !composed.bytes)
                return;
            if (!composed.writeError.isEmpty()) {
                Log::line(QStringLiteral("❌ Error saving temporary GIF: ") + composed.writeError);
                return;
            }
            self->shareTemporaryGif(path);
        });
        return;
    }
    const QImage picture = imageView->currentImage();
    if (picture.isNull() || !services() || !services()->shareSheet)
        return;
    services()->shareSheet->present(navigator(), shareButton, ShareItem::picture(picture));
}

void ShowQRCode::removeTemporaryGifOnQuit() {
    // The GIF is removed a minute after its sheet closes; quitting sooner must not leave
    // it behind in the temporary folder.
    static QMetaObject::Connection onQuit;
    // The static connection tests true once made, so repeated shares add no second handler. It is
    // tied to the application object rather than to a screen, because the file can outlive the
    // screen that shared it.
    if (onQuit)
        return;
    onQuit = QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
        // Raising the number before the removal makes a GIF that is still being composed fail its
        // generation check, so it is not written again after the file is gone.
        ++gTemporaryGifGeneration;
        QFile::remove(QDir(Locations::temporaryFolder()).filePath(kTemporaryGifName));
    });
}

void ShowQRCode::shareTemporaryGif(const QString& path) {
    if (!services() || !services()->shareSheet)
        return;
    // Remembers which write this sheet belongs to. If share 1 closes and share 2 writes the file
    // within the minute, share 1's timer compares 1 with 2 and leaves the file for share 2's own
    // timer.
    const int generation = gTemporaryGifGeneration;
    services()->shareSheet->present(
        navigator(), shareButton, ShareItem::file(path), [path, generation] {
            Dispatch::onMainAfter(gTemporaryFileLifetimeMs, [path, generation] {
                if (generation == gTemporaryGifGeneration)
                    QFile::remove(path);
            });
        });
}

// Must run on the main thread with imageView set, since it steps the live view; both callers check
// the view first. The done callback is not called if the screen has closed by the time the GIF is
// ready.
void ShowQRCode::composeAnimatedGIF(const QString& path,
                                    std::function<void(const ComposedGif&)> done) {
    AnimatedImageView* gifView = imageView;
    AnimatedImageView* overlay = overlayView();
    const QImage code = overlay ? overlay->currentImage() : QImage();

    // Stepping the view is cheap (its frames are decoded once); the drawing and the GIF
    // writing are not, so they run on the global queue behind the busy cover.
    std::vector<QImage> backgrounds;
    // Stepping through the frames changes what the view shows, so the playing state and the
    // current frame are noted here and put back after the loop.
    const bool wasAnimating = gifView->isAnimating();
    const int shown = gifView->currentFrame();
    gifView->stopAnimating();
    for (int i = 0; i < gifView->frameCount(); ++i) {
        gifView->showFrame(i);
        const QImage frame = gifView->currentImage();
        if (!frame.isNull())
            backgrounds.push_back(frame);
    }
    gifView->showFrame(shown);
    if (wasAnimating)
        gifView->startAnimating();
    // Total playing time in seconds: the view's frame count times the renderer's time per frame.
    const double duration = gifView->frameCount() * AnimatedRenderer::kFrameSeconds;
    // A share claims its number here, on the main thread, before the work is queued. A later share
    // raises the number, and the worker of the earlier one then skips its write. 0 stands for a
    // run without a file.
    const int generation = path.isEmpty() ? 0 : ++gTemporaryGifGeneration;

    setBusy(true, QStringLiteral("Creating GIF…"));
    QPointer<ShowQRCode> self(this);
    // The worker gets its own copies of the frames, the code and the path and touches no widget.
    // The guarded screen pointer is only passed along and is tested back on the main queue.
    Dispatch::onGlobal([self, backgrounds = std::move(backgrounds), code, duration, path,
                        generation, done = std::move(done)] {
        ComposedGif composed;
        composed.bytes = makeGIFData(AnimatedRenderer::composeFrames(backgrounds, code), duration);
        if (composed.bytes && !path.isEmpty() && generation == gTemporaryGifGeneration) {
            composed.writeError = AtomicFile::write(path, *composed.bytes);
        }
        Dispatch::onMain([self, composed = std::move(composed), done] {
            if (!isOpen(self))
                return;
            // Busy ends before done runs, so that done can start the next stage: addGifToLibrary
            // switches it on again for the saving itself.
            self->setBusy(false);
            done(composed);
        });
    });
}

void ShowQRCode::showResultAlert(const QString& title, const QString& message) {
    if (!navigator())
        return;
    auto* alert = new AlertController(title, message);
    alert->addAction(QStringLiteral("OK"));
    navigator()->presentAlert(alert);
}

// A plain flag, not a counter: one false ends the busy state however many times true was set.
// Saving an animation runs through true, false, true, false. The flag guards the save and share
// handlers themselves; disabling the buttons shows the same state to the user.
void ShowQRCode::setBusy(bool busy, const QString& text) {
    busy_ = busy;
    saveButton->setEnabled(!busy);
    shareButton->setEnabled(!busy);
    if (busy) {
        busyLabel_->setText(text);
        busyCover_->setGeometry(ShowQR->rect());
        busyCover_->show();
        busyCover_->raise();
        busyIndicator_->startAnimating();
    } else {
        busyIndicator_->stopAnimating();
        busyCover_->hide();
    }
}

void ShowQRCode::updateCaption() {
    captionLabel_->setText(animated_ ? QStringLiteral("Animated code, saved and shared as a GIF.")
                                     : QStringLiteral("Ready to scan. Save it or share it."));
}

// Places the header from the top and the buttons from the bottom, then centres card and caption in
// what is left. For a sheet of 390 by 844, the buttons start at 740 and 674, the free area runs
// from 76 to 654, and room is 524. A square card of 342 then starts at 76 + (524 - 342) / 2 = 167.
void ShowQRCode::layoutViews() {
    const int w = width(), h = height();
    // A modal sheet starts below the status bar; a full-screen one sits under it.
    const int top = isSheet() ? 16 : safeAreaInsets().top() + 8;
    const int bottom = 34;

    closeButton->setGeometry(16, top, 40, 40);
    titleLabel_->setGeometry(64, top, w - 128, 40);
    saveButton->setGeometry(kSideMargin, h - bottom - 16 - 54, w - 2 * kSideMargin, 54);
    shareButton->setGeometry(kSideMargin, saveButton->y() - 12 - 54, w - 2 * kSideMargin, 54);

    // The card follows the still picture's shape (an animated result gets a square); card
    // and caption sit together in the middle of the space left.
    constexpr int kCaptionGap = 14, kCaptionHeight = 40;
    const int areaTop = top + 40 + 20;
    const int areaBottom = shareButton->y() - 20;
    const int cardWidth = std::max(0, w - 2 * kSideMargin);
    int cardHeight = cardWidth;
    // The picture's proportions apply to the area inside the insets, not to the whole card. With a
    // card width of 342 the inner width is 302, so a picture of 600 by 800 points gives 302 * 800
    // / 600 + 40, cut to 442. Zero-sized pictures are kept out, as the width is a divisor.
    if (qrImage && !qrImage->isNull() && !animated_) {
        const QSizeF points = qrImage->deviceIndependentSize();
        cardHeight =
            int(2 * kImageInset + (cardWidth - 2 * kImageInset) * points.height() / points.width());
    }
    const int room = areaBottom - areaTop - kCaptionGap - kCaptionHeight;
    // In a low window room can fall below 40 or even below zero. Raising the upper bound to 40
    // keeps it from dropping under the lower one, which std::clamp requires.
    cardHeight = std::clamp(cardHeight, 2 * kImageInset, std::max(2 * kImageInset, room));
    const int cardTop = areaTop + std::max(0, (room - cardHeight) / 2);
    ShowQR->setGeometry((w - cardWidth) / 2, cardTop, cardWidth, cardHeight);
    captionLabel_->setGeometry(kSideMargin, cardTop + cardHeight + kCaptionGap, w - 2 * kSideMargin,
                               kCaptionHeight);

    const QRect inner =
        ShowQR->rect().adjusted(kImageInset, kImageInset, -kImageInset, -kImageInset);
    // Still and animated views can lie on the card together, so each one is resized, along with
    // the code view inside it, which fills its parent.
    for (QObject* child : ShowQR->children())
        if (auto* view = qobject_cast<AnimatedImageView*>(child)) {
            view->setGeometry(inner);
            for (QObject* grandChild : view->children())
                if (auto* overlay = qobject_cast<AnimatedImageView*>(grandChild))
                    overlay->setGeometry(view->rect());
        }
    busyCover_->setGeometry(ShowQR->rect());
    update();
}

// Judged by height alone: a screen lower than its parent counts as a sheet. A screen without a
// parent is treated as full-screen.
bool ShowQRCode::isSheet() const {
    return parentWidget() && height() < parentWidget()->height();
}

void ShowQRCode::resizeEvent(QResizeEvent* event) {
    layoutViews();
    Screen::resizeEvent(event);
}

void ShowQRCode::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::background);
    if (isSheet()) {
        // A modal sheet: rounded top corners over the dimmed screen beneath.
        QPainterPath sheet;
        // The shape reaches 20 points below the widget, more than the corner radius of 14, so the
        // lower round corners are clipped away and the bottom edge stays straight.
        sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 20), 14, 14);
        p.drawPath(sheet);
    } else {
        p.drawRect(rect());
    }
    // The card's soft shadow: black at 0.2 opacity over a radius of 10, no offset.
    const QRectF card = ShowQR->geometry();
    // Ten rounded rectangles are painted from the widest to the narrowest and their faint blacks
    // add up towards the card. The alpha grows from 0 at spread 10 to 7 at spread 1, out of 51,
    // which is 0.2 of 255. The card is a child widget and paints over the middle.
    for (int spread = 10; spread >= 1; --spread) {
        p.setBrush(QColor(0, 0, 0, int(51 * (11 - spread) / 11.0 / 6)));
        p.drawRoundedRect(card.adjusted(-spread, -spread, spread, spread), kCardRadius + spread,
                          kCardRadius + spread);
    }
}
