#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// File dialogs a person meets over the phone-shaped window: no wider than the window, laid
// over it, and opened where such a file is kept (the photo library for pictures, the
// Documents folder for saved copies) rather than in the program's working folder.
namespace FileDialogs {

// A dialog over `anchor`'s window, starting in `folder` (made when missing).
QFileDialog* make(QWidget* anchor, const QString& title, const QString& folder,
                  const QString& filter);

// Modal questions built on make(); empty answers when the person cancels.
QString openPicture(QWidget* anchor, const QString& title);
QStringList openPictures(QWidget* anchor, const QString& title);
QString saveCopy(QWidget* anchor, const QString& title, const QString& suggestedName,
                 const QString& filter);

// The filter every picture dialog offers.
QString pictureFilter();

} // namespace FileDialogs
