/*
 * Turns a chosen or dropped picture file into codes for the screen it belongs to. The button, a
 * drop and a direct call all lead to open, which has the file scanned in the background and then
 * either passes the codes to found_ or shows an alert. The object is a child of its screen and
 * filters that screen's events. A picker or a scan may answer after the screen has closed, so
 * their callbacks hold guarded pointers.
 */
#include "PictureOpener.h"

#include "PictureScan.h"
#include "ScannerChrome.h"
#include "platform/Alert.h"
#include "platform/Navigator.h"
#include "platform/PhotoPicker.h"
#include "platform/Screen.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

PictureOpener::PictureOpener(Screen* screen, CodeKinds kinds, QString noCodeMessage,
                             std::function<void(const QList<DetectedCode>&)> found)
    : QObject(screen), screen_(screen), kinds_(kinds), noCodeMessage_(std::move(noCodeMessage)),
      found_(std::move(found)) {
    // Qt delivers drag events only to a widget that accepts drops. They go to the screen, so this
    // object has to filter the screen's events to catch them.
    screen->setAcceptDrops(true);
    screen->installEventFilter(this);
}

QPushButton* PictureOpener::makeButton(QWidget* parent) {
    QPushButton* button = ScannerChrome::pictureButton(parent);
    connect(button, &QPushButton::clicked, this, &PictureOpener::choose);
    return button;
}

void PictureOpener::open(const QString& path) {
    QPointer<PictureOpener> self(this);
    // kinds_ is passed as it is now; a later setKinds counts for the next picture, not for a scan
    // under way.
    PictureScan::scanFileAsync(
        path, kinds_, this, [self, path](const PictureScan::Outcome& outcome) {
            if (!self)
                return;
            if (!outcome.problem.isEmpty())
                self->tell(QStringLiteral("Error"),
                           QStringLiteral("The picture could not be read: ") + outcome.problem);
            else if (outcome.codes.isEmpty())
                self->tell(QStringLiteral("No Code Found"), self->noCodeMessage_);
            else {
                // Set only around the call to found_, so that code running inside it can ask
                // delivering() where the codes came from. QRScanner does this for its history
                // entry.
                self->delivering_ = QFileInfo(path).fileName();
                // The receiver can do anything with the codes, closing the screen included, which
                // would delete this object too. That is why self is checked again before the name
                // is cleared.
                self->found_(outcome.codes);
                if (self)
                    self->delivering_.clear();
            }
        });
}

void PictureOpener::choose() {
    QPointer<PictureOpener> self(this);
    QPointer<Navigator> nav = screen_->navigator();
    // Without a navigator the picker screen cannot be presented, so ScannerChrome does the
    // choosing.
    if (!nav) {
        ScannerChrome::choosePicture(screen_, [self](const QString& path) {
            if (self)
                self->open(path);
        });
        return;
    }
    // The photo library inside the window; "Browse Files…" reaches any other picture.
    auto* picker = new PhotoPicker;
    picker->selectionLimit = 1;
    picker->didFinishPicking = [self, nav](QList<PhotoPickerResult> results) {
        // No result gives an empty path, for which nothing is scanned, but the picker is still
        // dismissed.
        const QString path = results.isEmpty() ? QString() : results.first().path;
        auto scan = [self, path] {
            if (self && !path.isEmpty())
                self->open(path);
        };
        // The scan is handed to dismiss and not started before it, so that its alert or result
        // does not have to compete with the picker.
        if (nav)
            nav->dismiss(true, scan);
        else
            scan();
    };
    nav->present(picker, PresentationStyle::Modal, true);
}

void PictureOpener::tell(const QString& title, const QString& message) {
    auto* alert = new AlertController(title, message);
    alert->addAction(QStringLiteral("OK"));
    if (screen_->navigator())
        screen_->navigator()->presentAlert(alert);
    else
        delete alert;
}

bool PictureOpener::eventFilter(QObject* watched, QEvent* event) {
    if (watched != screen_)
        return false;
    if (event->type() == QEvent::DragEnter) {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // A drag without a usable file is not accepted, so Qt sends no drop for it.
        if (!ScannerChrome::droppedFile(enter->mimeData()).isEmpty())
            enter->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = ScannerChrome::droppedFile(drop->mimeData());
        if (!path.isEmpty()) {
            drop->acceptProposedAction();
            open(path);
        }
        return true;
    }
    return false;
}
