#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class Navigator;

// The system photo picker: a picture from the camera or from the photo library.
class ImagePicker {
public:
    enum class Source { Camera, PhotoLibrary };
    using Completion = std::function<void(std::optional<QImage>)>;
    // A chosen file that is no readable picture: its name and why, for the person.
    using Refused = std::function<void(const QString& file, const QString& problem)>;

    virtual ~ImagePicker() = default;
    virtual bool isSourceAvailable(Source source) const = 0;
    // Shows the picker; `done` runs on the main queue with the picture, or none when the
    // user cancelled or the picture could not be read.
    virtual void present(Navigator* navigator, Source source, Completion done) = 0;
    // The same, and `refused` runs (on the main queue, before `done` with none) when the
    // chosen file cannot be read, so the screen can say so. Pickers whose pictures are
    // always readable need not override it.
    virtual void present(Navigator* navigator, Source source, Completion done, Refused refused) {
        Q_UNUSED(refused);
        present(navigator, source, std::move(done));
    }
};

// The desktop's picker: the in-window photo picker over the photo library, whose "Browse
// Files…" asks for a picture anywhere else (without a navigator, that question is all). It
// has no camera.
class DesktopImagePicker : public ImagePicker {
public:
    // Asks for a picture file; empty when the user cancels. A file dialog by default.
    using ChooseFile = std::function<QString(QWidget* parent)>;
    explicit DesktopImagePicker(ChooseFile choose = {});

    bool isSourceAvailable(Source source) const override;
    void present(Navigator* navigator, Source source, Completion done) override;
    void present(Navigator* navigator, Source source, Completion done, Refused refused) override;

    // Reads a picture file the way the picker does: turned upright by its orientation
    // tag, refused past kMaxPixels; `problem` gets why not.
    static std::optional<QImage> readPicture(const QString& path, QString* problem = nullptr);
    // With `divisor` above 1 the picture comes about that many times smaller each way, as
    // the decoder makes it: JPEG decodes 1/2, 1/4 and 1/8 directly, for a fraction of the work.
    static std::optional<QImage> readPictureData(const QByteArray& bytes,
                                                 QString* problem = nullptr, int divisor = 1);
    // The picture's size upright, read from its header without decoding it; none when it is
    // no picture or larger than kMaxPixels (`problem` says which).
    static std::optional<QSize> pictureSize(const QByteArray& bytes, QString* problem = nullptr);
    static constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;

private:
    ChooseFile choose_;
};
