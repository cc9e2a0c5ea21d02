/*
 * Takes a list of pictures from a naming dialog to a finished PDF, hopping between the main queue
 * and a worker pool. askForName() checks the name and hands the pictures to savePictures(), which
 * loads them in parallel, builds the pages on the pool and returns to the main queue to call
 * writePdf(). That function writes on the pool, with or without a text layer, then closes the
 * alert and reports on the main queue. Alerts and the navigator are held through QPointer, because
 * either may be gone when a later step runs.
 */
#include "PhotoPdfFlow.h"

#include "NotificationCenter.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Alert.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/PdfDocument.h"
#include "platform/PdfTextLayer.h"
#include "platform/PhotoPicker.h"
#include "platform/TextRecognizer.h"
#include "settings/TextReading.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QUrl>
#include <atomic>
#include <mutex>

namespace PhotoPdfFlow {

namespace {
QString stamp(const QDateTime& now) {
    // The pattern alone, in the user's locale, calendar and time zone.
    return QLocale().toString(now, QStringLiteral("yyyyMMdd_HHmmss"));
}

void savePictures(QPointer<Navigator> nav, const QList<PhotoPickerResult>& pictures,
                  const QString& fileName, std::function<void(const QList<QImage>&)> loaded) {
    QPointer<AlertController> progress =
        presentProgressAlert(nav, QStringLiteral("Processing Images..."));
    if (loaded)
        loaded({});
    // Loads finish in any order on the pool; each lands in its own slot, so the pages
    // keep the order in which the pictures were given.
    struct Loads {
        // Guards the slots while loads are still finishing.
        std::mutex mutex;
        // An empty slot means not loaded yet or failed; once the group is done it can only mean
        // failed.
        QList<std::optional<PhotoPickerResult::Image>> images;
    };
    auto loads = std::make_shared<Loads>();
    // All slots exist before the first load starts, so the list is never resized while a callback
    // writes to it.
    loads->images.resize(pictures.size());
    DispatchGroup group;
    for (int i = 0; i < pictures.size(); ++i) {
        // Entered before the load starts, so a load that finishes quickly cannot leave the group
        // before it has entered.
        group.enter();
        pictures[i].loadImage(
            [loads, group, i](std::optional<PhotoPickerResult::Image> image) mutable {
                {
                    // The inner block releases the lock before leave(), so whatever follows the
                    // last leave() does not run under it.
                    std::lock_guard lock(loads->mutex);
                    loads->images[i] = std::move(image);
                }
                group.leave();
            });
    }
    // Registered after every enter(), so the group already counts all the loads.
    group.notify([loads, progress, fileName, loaded] {
        QList<PhotoPickerResult::Image> images;
        QList<QImage> pictures;
        // Read without the lock, as every load has stored its result before leaving the group.
        // Failed slots are skipped: if the second of three pictures fails, the first and third
        // become pages 1 and 2.
        for (const auto& image : loads->images)
            if (image) {
                images.append(*image);
                pictures.append(image->picture);
            }
        if (loaded)
            loaded(pictures);
        // With no picture loaded there is nothing to write, so the alert closes and the run ends
        // without a file or a notification.
        if (images.isEmpty()) {
            if (progress)
                progress->dismiss();
            return;
        }
        // Shared, because the pool fills the document and later writes it after this function has
        // returned. The steps follow one another, so only one thread uses it at a time.
        auto document = std::make_shared<PdfDocument>();
        Dispatch::onGlobal([images, document, fileName, progress] {
            for (const auto& image : images)
                if (PdfPagePtr page = PdfPage::fromImage(image.picture, image.jpeg))
                    document->appendPage(page);
            // Back to the main queue, since writePdf() reads the text settings before it makes its
            // own hop to the pool.
            Dispatch::onMain(
                [document, fileName, progress] { writePdf(document, fileName, progress, {}); });
        });
    });
}
// The document with its words laid over the pages, written atomically. The alert counts the
// pages as they are read. When the text cannot be read (a language whose data is missing),
// the scan is still written, without its layer: the pages matter more than their text.
bool writeSearchable(const PdfDocument& document, const QString& path, const QString& languages,
                     QPointer<AlertController> progress, QString* problem) {
    // Here problem must not be null, as it is written without a check. The target is tested first,
    // so that no time goes into reading text for a file that cannot be written.
    if (const QString target = AtomicFile::problemWith(path); !target.isEmpty()) {
        *problem = target;
        return false;
    }
    QByteArray bytes = document.data(problem);
    if (bytes.isEmpty())
        return false;
    const int count = document.pageCount();
    // Counts finished pages, not page numbers: if page 3 of 5 is read first, the alert says page 1
    // of 5. It is atomic so that reports from several threads do not lose a count.
    auto done = std::make_shared<std::atomic<int>>(0);
    QString why;
    const auto read = TextRecognizer::recognizePages(
        count, [&](int i) { return document.pageAt(i)->picture(); }, languages,
        [progress, done, count] {
            const int now = ++*done;
            Dispatch::onMain([progress, now, count] {
                // Checked on the main queue, as the alert may have closed since the page was read.
                if (progress)
                    progress->setMessage(
                        QStringLiteral("Reading text: page %1 of %2").arg(now).arg(count));
            });
        },
        &why);
    if (read) {
        // The bytes without a layer stay in place unless a non-empty result replaces them, so a
        // failure here costs only the searchable text.
        const QByteArray searchable = PdfTextLayer::addLayers(bytes, *read, false, &why);
        if (!searchable.isEmpty())
            bytes = searchable;
    }
    if (!why.isEmpty())
        Log::line(QStringLiteral("Text recognition skipped: ") + why);
    *problem = AtomicFile::write(path, bytes);
    return problem->isEmpty();
}

} // namespace

QString galleryFileName(const QString& name, const QDateTime& now) {
    return QStringLiteral("gallery_") + name + QLatin1Char('_') + stamp(now) +
           QStringLiteral(".pdf");
}

// The comparison is exact and case counts: "ID" gives "ID_", while "id" or an empty type gives
// "scan_".
QString scanFileName(const QString& scanType, const QDateTime& now) {
    const QString prefix =
        scanType == QLatin1String("ID") ? QStringLiteral("ID") : QStringLiteral("scan");
    return prefix + QLatin1Char('_') + stamp(now) + QStringLiteral(".pdf");
}

// The length is measured on the whole file name in encoded bytes, not on the typed characters.
// "gallery_", "_", a 15-character stamp and ".pdf" take 28 bytes with ASCII digits, which leaves
// 227 for the name; a letter outside ASCII may use more than one. The ".." test matches anywhere,
// so "a..b" is refused too.
std::optional<QString> pdfNameProblem(const QString& name) {
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
        return QStringLiteral("A PDF name cannot contain \"/\" or \"..\". Choose another name.");
    if (name.contains(QChar(0)))
        return QStringLiteral("A PDF name cannot contain that character. Choose another name.");
    // Most file systems hold 255 bytes a name.
    if (QFile::encodeName(galleryFileName(name, QDateTime::currentDateTime())).size() > 255)
        return QStringLiteral("That name is too long for a file. Choose a shorter name.");
    return std::nullopt;
}

void presentOkAlert(Navigator* nav, const QString& title, const QString& message) {
    if (!nav)
        return;
    auto* alert = new AlertController(title, message);
    alert->addAction(QStringLiteral("OK"));
    nav->presentAlert(alert);
}

// The alert has no button, so the caller must dismiss it. The returned pointer turns null once the
// alert is destroyed, and it is null from the start without a navigator.
QPointer<AlertController> presentProgressAlert(Navigator* nav, const QString& message) {
    if (!nav)
        return nullptr;
    auto* alert = new AlertController(QString(), message);
    alert->setObjectName(QStringLiteral("progressAlert"));
    auto* spinner = new ActivityIndicatorView(nullptr, QColor(0x6B, 0x6E, 0x80));
    spinner->startAnimating();
    alert->addAccessoryView(spinner, QRect(10, 5, 50, 50));
    nav->presentAlert(alert);
    return alert;
}

void writePdf(std::shared_ptr<PdfDocument> document, const QString& fileName,
              QPointer<AlertController> progress, std::function<void(QString)> done) {
    const QString folder = Locations::documentsFolder();
    // Both settings are read here, before the hop, so a change made during the write does not
    // affect this file.
    const bool searchable = TextReading::searchable();
    const QString languages = TextReading::languages();
    Dispatch::onGlobal([document, fileName, folder, progress, done, searchable, languages] {
        QString problem;
        // mkpath() also succeeds when the folder already exists.
        if (!QDir().mkpath(folder)) {
            problem = QStringLiteral("the Documents folder cannot be made");
        } else {
            const QString path = QDir(folder).filePath(fileName);
            // Both writers leave the reason in problem. A failure that gives none gets a general
            // text below, so an empty problem can stand for success from here on.
            if (searchable ? writeSearchable(*document, path, languages, progress, &problem)
                           : document->write(path, &problem))
                Log::line(QStringLiteral("PDF saved successfully at: ") +
                          QUrl::fromLocalFile(path).toString());
            else if (problem.isEmpty())
                problem = QStringLiteral("the PDF could not be written");
        }
        Dispatch::onMain([progress, problem, done] {
            // Handed to dismiss() so that the notification and done() come after the alert has
            // closed; with no alert left it runs at once. Only a success is posted, while done()
            // hears of both outcomes.
            auto finished = [problem, done] {
                if (problem.isEmpty())
                    NotificationCenter::defaultCenter().post(pdfSavedNotification);
                if (done)
                    done(problem);
            };
            if (progress)
                progress->dismiss(finished);
            else
                finished();
        });
    });
}

void askForName(QPointer<Navigator> nav, std::function<QDateTime()> clock,
                const QList<PhotoPickerResult>& pictures,
                std::function<void(const QList<QImage>&)> loaded, const QString& typed) {
    if (!nav)
        return;
    auto* alert = new AlertController(QStringLiteral("Save PDF"),
                                      QStringLiteral("Enter a name for your PDF"));
    alert->setObjectName(QStringLiteral("namingAlert"));
    QPointer<QLineEdit> field = alert->addTextField(QStringLiteral("PDF Name"));
    if (field)
        field->setText(typed);
    // The action holds its own copies of the pictures and callbacks, since it runs long after this
    // function has returned.
    alert->addAction(QStringLiteral("Save"), AlertController::ActionStyle::Default,
                     [nav, clock, field, pictures, loaded] {
                         if (!nav || !field)
                             return;
                         const QString name = field->text();
                         // An empty name ends the flow quietly, with no error and no second
                         // dialog.
                         if (name.isEmpty())
                             return;
                         if (const auto problem = pdfNameProblem(name)) {
                             // The photos picked stay: "OK" asks for a name again, with
                             // the refused one there to mend.
                             auto* error = new AlertController(QStringLiteral("Error"), *problem);
                             error->addAction(QStringLiteral("OK"),
                                              AlertController::ActionStyle::Default,
                                              [nav, clock, pictures, loaded, name] {
                                                  askForName(nav, clock, pictures, loaded, name);
                                              });
                             nav->presentAlert(error);
                             return;
                         }
                         // The clock is asked only now, so the stamp tells when the name was
                         // accepted, not when the dialog opened.
                         savePictures(nav, pictures, galleryFileName(name, clock()), loaded);
                     });
    alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    nav->presentAlert(alert);
}

} // namespace PhotoPdfFlow
