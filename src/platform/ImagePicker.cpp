#include "ImagePicker.h"

#include "Dispatch.h"
#include "FileDialogs.h"
#include "Navigator.h"
#include "PictureBytes.h"

#include <QFileDialog>
#include <QFileInfo>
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

void DesktopImagePicker::present(Navigator* navigator, Source source, Completion done) {
    present(navigator, source, std::move(done), {});
}

void DesktopImagePicker::present(Navigator* navigator, Source source, Completion done,
                                 Refused refused) {
    if (source != Source::PhotoLibrary) {
        Dispatch::onMain([done] { done(std::nullopt); });
        return;
    }
    QWidget* parent = navigator ? navigator->host()->window() : nullptr;
    const QString path = choose_(parent);
    std::optional<QImage> picture;
    QString problem;
    if (!path.isEmpty())
        picture = readPicture(path, &problem);
    const bool unreadable = !path.isEmpty() && !picture;
    Dispatch::onMain([done, refused, picture, unreadable, path, problem] {
        if (unreadable && refused)
            refused(QFileInfo(path).fileName(),
                    problem.isEmpty() ? QStringLiteral("not a picture") : problem);
        done(picture);
    });
}
