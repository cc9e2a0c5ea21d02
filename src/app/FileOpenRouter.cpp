/*
 * Checks file paths and holds them in two queues, good and refused, until the navigator can show
 * something. open fills the queues and calls routeWhenReady, which also runs on each stackChanged
 * signal and acts only when the tab bar is in the stack and nothing is presented. Refusals are
 * told first; closing that alert calls routeWhenReady again, which then pushes each PDF to the
 * document library and offers the pictures in one sheet.
 */
#include "FileOpenRouter.h"

#include "platform/Alert.h"
#include "platform/BoundedFile.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/Screen.h"
#include "platform/Storyboard.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaMethod>
#include <QMimeDatabase>

namespace {
const QString kTabBar = QStringLiteral("TabBarVC");
} // namespace

// The navigator is also the QObject parent, so it owns the router and deletes it.
FileOpenRouter::FileOpenRouter(Navigator* navigator) : QObject(navigator), navigator_(navigator) {
    connect(navigator, &Navigator::stackChanged, this, &FileOpenRouter::routeWhenReady);
}

std::optional<FileOpenRouter::Kind> FileOpenRouter::kindOf(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (type.inherits(QStringLiteral("application/pdf")))
        return Kind::Pdf;
    // The picture types are those the installed Qt image plugins can read, so the set depends on
    // the installation. The match is by exact MIME name, while the PDF test above also takes types
    // derived from PDF.
    if (QImageReader::supportedMimeTypes().contains(type.name().toLatin1()))
        return Kind::Picture;
    return std::nullopt;
}

QString FileOpenRouter::problemWith(const QString& path) {
    // The PDF limit is checked first because the kind is not known yet. A picture then has to pass
    // its own limit too.
    QString why = BoundedFile::problemWith(path, BoundedFile::kMaxPdfBytes);
    const std::optional<Kind> kind = why.isEmpty() ? kindOf(path) : std::nullopt;
    if (why.isEmpty() && !kind)
        why = QStringLiteral("is not a PDF or a picture");
    // An empty reason here means kind holds a value, since the step above fills the reason when it
    // does not; that makes the dereference valid.
    if (why.isEmpty() && *kind == Kind::Picture)
        why = BoundedFile::problemWith(path, BoundedFile::kMaxPictureBytes);
    if (why.isEmpty())
        return {};
    // A folder may be named with a slash at its end ("Scans/").
    QString name = QFileInfo(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).fileName();
    if (name.isEmpty())
        name = path;
    // "notes.pdf is empty." reads as a sentence; the system's reasons follow a colon.
    return why.startsWith(QStringLiteral("is ")) ? QStringLiteral("%1 %2.").arg(name, why)
                                                 : QStringLiteral("%1: %2.").arg(name, why);
}

// Filters without queueing or alerting, and keeps the order given. The paths come back absolute,
// so they stay right if the working directory changes.
QStringList FileOpenRouter::openable(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        if (const QString why = problemWith(path); why.isEmpty())
            files << QFileInfo(path).absoluteFilePath();
        else
            Log::line(QStringLiteral("❌ Cannot open %1").arg(why));
    }
    return files;
}

void FileOpenRouter::open(const QStringList& paths) {
    for (const QString& path : paths) {
        if (const QString why = problemWith(path); why.isEmpty()) {
            pending_ << QFileInfo(path).absoluteFilePath();
        } else {
            Log::line(QStringLiteral("❌ Cannot open %1").arg(why));
            refused_ << why;
        }
    }
    routeWhenReady();
}

void FileOpenRouter::routeWhenReady() {
    // Leaves both queues untouched when the moment is wrong, so a later call can try again with
    // the same files.
    if ((pending_.isEmpty() && refused_.isEmpty()) || !navigator_ ||
        navigator_->stack().isEmpty() || !navigator_->presented().isEmpty() ||
        navigator_->currentAlert())
        return;
    Screen* top = navigator_->stack().last();
    // The tab bar, or a screen the user has opened from it.
    bool pastLaunch = false;
    for (Screen* screen : navigator_->stack())
        pastLaunch = pastLaunch || screen->storyboardIdentifier() == kTabBar;
    if (!pastLaunch || !top)
        return;
    if (!refused_.isEmpty()) {
        // The files that can be opened follow once this is read.
        sayRefused();
        return;
    }
    // The queue is emptied before anything is pushed. A push can signal stackChanged and enter
    // this method again, and it must not find the same files a second time.
    const QStringList files = std::exchange(pending_, {});
    QStringList pictures;
    for (const QString& file : files) {
        if (kindOf(file) == Kind::Pdf)
            openPdf(file);
        else
            pictures << file;
    }
    // All pictures share one sheet: with one PDF and two pictures, the PDF is pushed first and
    // then a sheet titled "2 pictures" appears.
    if (!pictures.isEmpty())
        offerPictures(pictures);
}

void FileOpenRouter::sayRefused() {
    // Taken out before the alert shows, so the call made from its OK button finds no refusals and
    // goes on to the pending files.
    const QStringList refused = std::exchange(refused_, {});
    auto* alert = new AlertController(
        refused.size() == 1 ? QStringLiteral("Cannot Open File")
                            : QStringLiteral("Cannot Open %1 Files").arg(refused.size()),
        refused.join(QLatin1Char('\n')));
    // The alert may outlast the router, so its action holds a guarded pointer instead of this.
    QPointer<FileOpenRouter> self(this);
    alert->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Cancel, [self] {
        if (self)
            self->routeWhenReady();
    });
    navigator_->presentAlert(alert);
}

void FileOpenRouter::openPdf(const QString& path) {
    Log::line(QStringLiteral("📍 Opening %1 in the document library").arg(path));
    pushWith(QStringLiteral("MyDocument"), "openFile", path);
}

void FileOpenRouter::offerPictures(const QStringList& pictures) {
    const QString title = pictures.size() == 1 ? QFileInfo(pictures.first()).fileName()
                                               : QStringLiteral("%1 pictures").arg(pictures.size());
    auto* sheet = new AlertController(title, QStringLiteral("What would you like to do?"),
                                      AlertController::Style::ActionSheet);
    QPointer<FileOpenRouter> self(this);
    // The scanner's openFile takes a single path, so this choice is left out for several pictures.
    if (pictures.size() == 1)
        sheet->addAction(QStringLiteral("Scan for Codes"), AlertController::ActionStyle::Default,
                         [self, picture = pictures.first()] {
                             if (self)
                                 self->pushWith(QStringLiteral("QRScanner"), "openFile", picture);
                         });
    sheet->addAction(
        QStringLiteral("Make a PDF"), AlertController::ActionStyle::Default, [self, pictures] {
            if (self)
                self->pushWith(QStringLiteral("MyDocument"), "makePdfFromPictures", pictures);
        });
    // The pictures have already left pending_, so cancelling drops them and they are not offered
    // again.
    sheet->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    navigator_->presentAlert(sheet);
}

void FileOpenRouter::pushWith(const QString& identifier, const char* method,
                              const QVariant& value) {
    if (!navigator_)
        return;
    Screen* screen = navigator_->storyboard()->instantiate(identifier);
    if (!screen)
        return;
    screen->setProperty(method, value);
    navigator_->push(screen, true);
    const bool list = value.typeId() == QMetaType::QStringList;
    // Builds the normalized form that indexOfMethod looks up, such as "openFile(QString)" or
    // "makePdfFromPictures(QStringList)". The property is set before the push, but the method is
    // called after it, with the screen already handed to the navigator.
    const QByteArray signature = QByteArray(method) + (list ? "(QStringList)" : "(QString)");
    // A screen without the method has only the property to read. Testing first avoids the warning
    // invokeMethod prints for an unknown method.
    if (screen->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    if (list)
        QMetaObject::invokeMethod(screen, method, Q_ARG(QStringList, value.toStringList()));
    else
        QMetaObject::invokeMethod(screen, method, Q_ARG(QString, value.toString()));
}
