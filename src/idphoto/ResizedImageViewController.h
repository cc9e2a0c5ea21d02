/*
 * Declares a screen that is filled through two properties, a picture and a document type number,
 * so a caller can set it up by property name. In the properties "nothing" is a null image or the
 * number 5; inside the class it is an empty optional.
 */
#pragma once

#include "DocumentType.h"
#include "platform/Screen.h"

#include <QImage>
#include <QPointer>
#include <optional>

class QLabel;
class QPushButton;

// Shows the fitted ID photo and saves it, or a print sheet of it, to the photo library.
class ResizedImageViewController : public Screen {
    Q_OBJECT
    Q_PROPERTY(QImage resizedImage READ resizedImageOrNull WRITE setResizedImage)
    Q_PROPERTY(int documentType READ documentTypeNumber WRITE setDocumentTypeNumber)
public:
    ResizedImageViewController();

    void viewDidLoad() override;
    void viewWillAppear() override;

    // Set it through setResizedImage(), which turns a null image into no value and refreshes a
    // loaded view; assigning directly does neither.
    std::optional<QImage> resizedImage;
    QImage resizedImageOrNull() const { return resizedImage.value_or(QImage()); }
    void setResizedImage(const QImage& image);
    std::optional<DocumentType> documentType;
    int documentTypeNumber() const { return int(documentType.value_or(DocumentType::none)); }
    void setDocumentTypeNumber(int number);

    void saveButtonTapped();
    void printSheetTapped();
    void backButtonTapped();

    QPointer<QLabel> resizedImageView;
    QPointer<QLabel> lblDetails;
    QPointer<QPushButton> saveButton;
    QPointer<QPushButton> printSheetButton;
    QPointer<QPushButton> backButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showImage();
    // Takes the paper as a plain int, so this header needs no PrintSheet.h.
    void saveSheet(int paper);
    void save(const QImage& picture, const QString& savedMessage);
};
