#include "ImagePicker.h"

#include "Dispatch.h"
#include "FileDialogs.h"
#include "Navigator.h"
#include "PictureBytes.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>
#include <QWidget>

DesktopImagePicker::DesktopImagePicker(ChooseFile choose) : choose_(std::move(choose)) {
    if (!choose_)
        choose_ = [](QWidget* parent) {
            return FileDialogs::openPicture(parent, QStringLiteral("Choose a Photo"));
        };
}

bool DesktopImagePicker::isSourceAvailable(Source source) const {
    return source == Source::PhotoLibrary;
}

std::optional<QImage> DesktopImagePicker::readPicture(const QString& path, QString* problem) {
    const std::optional<QByteArray> bytes = PictureBytes::readFile(path, problem);
    if (!bytes)
        return std::nullopt;
    return readPictureData(*bytes, problem);
}

std::optional<QImage> DesktopImagePicker::readPictureData(const QByteArray& bytes,
                                                          QString* problem) {
    PictureBytes::Reader mended(bytes);
    QImageReader& reader = mended.reader;
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels) {
        if (problem)
            *problem = QStringLiteral("the picture is too large (%1 × %2 pixels)")
                           .arg(size.width())
                           .arg(size.height());
        return std::nullopt;
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        if (problem)
            *problem = reader.errorString();
        return std::nullopt;
    }
    return picture;
}

void DesktopImagePicker::present(Navigator* navigator, Source source, Completion done) {
    if (source != Source::PhotoLibrary) {
        Dispatch::onMain([done] { done(std::nullopt); });
        return;
    }
    QWidget* parent = navigator ? navigator->host()->window() : nullptr;
    const QString path = choose_(parent);
    std::optional<QImage> picture;
    if (!path.isEmpty())
        picture = readPicture(path);
    Dispatch::onMain([done, picture] { done(picture); });
}
