#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AlertController;
class Navigator;
class PdfDocument;
struct PhotoPickerResult;

// Turning pictures into a PDF of the Documents folder: the naming dialog, the progress
// alert, the pages in the pictures' order and the write. The home screen runs it after
// its photo picker, the library for pictures handed to the app from outside.
//
// The flow outlives the screen that starts it (the tab bar makes its home screen anew
// whenever it shows again), so it speaks only to the window's navigator, and "pdfSaved"
// reaches whichever home screen is showing by then.
namespace PhotoPdfFlow {

// "gallery_" + the typed name, unchanged, + "_" + the stamp "yyyyMMdd_HHmmss" of `now`
// in the user's locale and zone + ".pdf".
QString galleryFileName(const QString& name, const QDateTime& now);
// "scan_" or "ID_" (exactly "ID") + the stamp + ".pdf".
QString scanFileName(const QString& scanType, const QDateTime& now);
// Why a typed PDF name cannot be used, or none: a name must stay one file in the
// Documents folder.
std::optional<QString> pdfNameProblem(const QString& name);

void presentOkAlert(Navigator* nav, const QString& title, const QString& message);
// No title, `message`, no buttons, a spinner; only the flow that opened it closes it.
QPointer<AlertController> presentProgressAlert(Navigator* nav, const QString& message);

// Writes `document` as `fileName` in the Documents folder on the pool, then closes the
// progress alert; once it is gone, posts "pdfSaved" on success and runs `done(problem)`
// (an empty problem when written) on the main queue.
void writePdf(std::shared_ptr<PdfDocument> document, const QString& fileName,
              QPointer<AlertController> progress, std::function<void(QString)> done);

// "Save PDF" / "Enter a name for your PDF" with a "PDF Name" field; on "Save" with a
// usable name, the pictures are loaded and written as one page each under the gallery
// name stamped by `clock`. `loaded` hears of the run's pictures on the main queue: none
// as it starts, then those that loaded, in the pictures' order. A refused name is said
// in an alert whose "OK" asks again (the field holding `typed`), the pictures kept.
void askForName(QPointer<Navigator> nav, std::function<QDateTime()> clock,
                const QList<PhotoPickerResult>& pictures,
                std::function<void(const QList<QImage>&)> loaded = {},
                const QString& typed = QString());

} // namespace PhotoPdfFlow
