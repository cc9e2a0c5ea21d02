#pragma once

#include "platform/Screen.h"
#include "templates/Template.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <functional>
#include <optional>

class ActivityIndicatorView;
class AnimatedImageView;
class PhotoLibrary;
class QLabel;
class QPushButton;

// Shows a finished styled QR code on a rounded card and saves it to the photo library or
// shares it. A still result is handed over as a picture; an animated one as the payload and
// its template, and is turned into a GIF frame by frame when it is saved or shared.
class ShowQRCode : public Screen {
    Q_OBJECT
    // Lets an opener hand the still picture over by name.
    Q_PROPERTY(QImage qrImage READ qrImageOrNull WRITE setQrImage)
    // What the code holds, for a screen reader's name of the picture.
    Q_PROPERTY(QString codeText MEMBER codeText)
public:
    ShowQRCode();

    // The still result; set by the opener before the screen is shown.
    std::optional<QImage> qrImage;
    QString codeText;
    QImage qrImageOrNull() const { return qrImage.value_or(QImage()); }
    void setQrImage(const QImage& image) { qrImage = image; }

    // The animated result: the template's background GIF plays on the card with the
    // payload's code over it. Call before presenting the screen (invokable, so that the
    // creator can hand it over by name).
    Q_INVOKABLE void startAnimatedResult(const QString& payload, const Template& t);

    void viewDidLoad() override;

    void CloseBtn();
    void SaveQRCodeGallaryBtn();
    void ShareQRCodeBtn();

    // True while a GIF is being made or a picture is being saved.
    bool isBusy() const { return busy_; }

    // The rounded card, the view showing the result on it, and the buttons.
    QPointer<QWidget> ShowQR;
    QPointer<AnimatedImageView> imageView;
    QPointer<QPushButton> closeButton;
    QPointer<QPushButton> saveButton;
    QPointer<QPushButton> shareButton;

    static inline const QString kTemporaryGifName = QStringLiteral("QRCode.gif");
    // How long a shared GIF stays in the temporary folder (60 s; tests shorten it).
    static void setTemporaryFileLifetime(int milliseconds);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct ComposedGif;
    // Whether the screen is still there for the answer of work it started.
    static bool isOpen(const QPointer<ShowQRCode>& screen);

    void adoptImageView(AnimatedImageView* view);
    AnimatedImageView* overlayView() const;
    // Makes the GIF of the animated result off the main thread, optionally writing it to
    // `path`; `done` runs on the main queue while the screen still exists.
    void composeAnimatedGIF(const QString& path, std::function<void(const ComposedGif&)> done);
    void addGifToLibrary(const QByteArray& gif);
    void shareTemporaryGif(const QString& path);
    static void removeTemporaryGifOnQuit();
    void showResultAlert(const QString& title, const QString& message);
    PhotoLibrary* photoLibrary() const;

    void setBusy(bool busy, const QString& text = {});
    void nameCodePicture(QWidget* view) const;
    void layoutViews();
    bool isSheet() const;
    void updateCaption();

    QLabel* titleLabel_ = nullptr;
    QLabel* captionLabel_ = nullptr;
    QWidget* busyCover_ = nullptr;
    ActivityIndicatorView* busyIndicator_ = nullptr;
    QLabel* busyLabel_ = nullptr;
    bool animated_ = false;
    bool busy_ = false;
    bool closed_ = false;
};
