/*
 * Builds Qt file dialogs fitted over the window they belong to and runs them as blocking
 * questions. Each question gets a fresh dialog from make(), sets its mode, runs it with exec(),
 * copies the chosen paths out and deletes it. No state is kept between calls, and a cancelled
 * dialog yields an empty result.
 */
#include "FileDialogs.h"

#include "Locations.h"

#include <QDir>
#include <QFileDialog>
#include <QLayout>

namespace FileDialogs {

QString pictureFilter() {
    return QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff)");
}

QFileDialog* make(QWidget* anchor, const QString& title, const QString& folder,
                  const QString& filter) {
    QDir().mkpath(folder);
    // Without an anchor the dialog has no parent, and the sizing and placing below are skipped.
    QWidget* window = anchor ? anchor->window() : nullptr;
    auto* dialog = new QFileDialog(window, title, folder, filter);
    // Qt's own dialog, so its size can follow the window; its side bar of places would make
    // it wider than a phone.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (auto* places = dialog->findChild<QWidget*>(QStringLiteral("sidebar")))
        places->hide();
    if (window) {
        // The dialog's own minimum and its layout's constraint would otherwise keep it wider than
        // a narrow window.
        dialog->setMinimumSize(0, 0);
        if (dialog->layout())
            dialog->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        // Inset like a sheet, leaving room for a window manager's frame.
        const QRect over = window->geometry().adjusted(8, 8, -8, -8);
        // For a 400 by 800 window, the inset area is 384 by 784, so the dialog is 384 by 588 and
        // sits 98 below the area's top.
        const QSize size(over.width(), over.height() * 3 / 4);
        dialog->setMaximumWidth(over.width());
        dialog->resize(size);
        dialog->move(over.left(), over.top() + (over.height() - size.height()) / 2);
    }
    return dialog;
}

QString openPicture(QWidget* anchor, const QString& title) {
    QFileDialog* dialog = make(anchor, title, Locations::photoLibraryFolder(), pictureFilter());
    dialog->setFileMode(QFileDialog::ExistingFile);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
    // A parented dialog would otherwise live as long as its window, so every call would leave one
    // behind.
    delete dialog;
    return path;
}

QStringList openPictures(QWidget* anchor, const QString& title) {
    QFileDialog* dialog = make(anchor, title, Locations::photoLibraryFolder(), pictureFilter());
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    const QStringList paths = chosen ? dialog->selectedFiles() : QStringList();
    delete dialog;
    return paths;
}

QString saveCopy(QWidget* anchor, const QString& title, const QString& suggestedName,
                 const QString& filter) {
    const QString folder = Locations::documentsFolder();
    QFileDialog* dialog = make(anchor, title, folder, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A suggestion with a folder keeps it; a bare name lands in Documents.
    const QFileInfo suggested(suggestedName);
    // "/tmp/a.pdf" opens /tmp with a.pdf filled in, while a relative folder resolves against the
    // working directory.
    if (suggestedName.contains(QLatin1Char('/')))
        dialog->setDirectory(suggested.absolutePath());
    dialog->selectFile(suggested.fileName());
    const bool chosen = dialog->exec() == QDialog::Accepted;
    const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return path;
}

} // namespace FileDialogs
