/*
 * Lets the user pick one picture and hands it over as a decoded image. A chosen path goes through
 * a single answer step, which reads the file wherever it is called and then passes the outcome to
 * the callbacks through Dispatch::onMain. An empty path stands for a cancelled choice throughout,
 * whether it comes from the photo picker or from a file dialog.
 */
#include "ImagePicker.h"

#include "Dispatch.h"
#include "FileDialogs.h"
#include "Navigator.h"
#include "PhotoPicker.h"
#include "PictureBytes.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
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
    // Reads the chosen file and answers on the main queue: a picture, or why not.
    auto answer = [done, refused](const QString& path) {
        std::optional<QImage> picture;
        QString problem;
        if (!path.isEmpty())
            picture = readPicture(path, &problem);
        // A cancel and a failed read both leave picture empty. Only the non-empty path tells them
        // apart, so a cancel reaches done without calling refused.
        const bool unreadable = !path.isEmpty() && !picture;
        Dispatch::onMain([done, refused, picture, unreadable, path, problem] {
            if (unreadable && refused)
                refused(QFileInfo(path).fileName(),
                        problem.isEmpty() ? QStringLiteral("not a picture") : problem);
            done(picture);
        });
    };
    if (!navigator) {
        answer(choose_(nullptr));
        return;
    }
    // The photo library inside the window, as on a phone; "Browse Files…" asks for a file
    // anywhere else.
    auto* picker = new PhotoPicker;
    picker->selectionLimit = 1;
    picker->chooseFiles = [choose = choose_](QWidget* parent) {
        const QString path = choose(parent);
        return path.isEmpty() ? QStringList() : QStringList{path};
    };
    // The navigator may be destroyed while the picker is up. The QPointer then reads null, and the
    // answer is given without a dismissal.
    QPointer<Navigator> nav(navigator);
    picker->didFinishPicking = [nav, answer](QList<PhotoPickerResult> results) {
        const QString path = results.isEmpty() ? QString() : results.first().path;
        if (!nav) {
            answer(path);
            return;
        }
        // Reading waits for the dismissal's completion, so neither the file nor the callbacks are
        // touched before then.
        nav->dismiss(true, [answer, path] { answer(path); });
    };
    navigator->present(picker, PresentationStyle::Modal, true);
}
