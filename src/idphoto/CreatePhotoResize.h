#pragma once

#include "DocumentType.h"
#include "platform/HeightConstraint.h"
#include "platform/Screen.h"

#include <QImage>
#include <QPointer>
#include <optional>

class QLabel;
class QPushButton;
class ImagePicker;

// Take or choose the photo for the chosen document, crop it square, and see it fitted.
class CreatePhotoResize : public Screen {
    Q_OBJECT
    Q_PROPERTY(int documentType READ documentTypeNumber WRITE setDocumentTypeNumber)
public:
    CreatePhotoResize();

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    std::optional<DocumentType> documentType;
    int documentTypeNumber() const { return int(documentType.value_or(DocumentType::none)); }
    void setDocumentTypeNumber(int number);

    void CaptureBtn();
    void ChooseBtn();
    void BackBtn();
    // The picker's answer: the picture goes to the square crop editor.
    void didPickPicture(const std::optional<QImage>& picture);
    // The crop editor's answer (the edited picture): fitted and shown.
    void didFinishEditing(const std::optional<QImage>& edited);

    QPointer<QLabel> catoryResizeIMG;
    QPointer<QPushButton> captureButton;
    QPointer<QPushButton> ChoosePhoto;
    QPointer<QPushButton> backButton;
    QPointer<QLabel> lblTitle;
    QPointer<QWidget> vwNativeAds;
    HeightConstraint vwNativeAdsHeight;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ImagePicker* picker();
    void present(int source);
    void openEditor(const QImage& picture, QRect start);
    void showSample();
    void showAlert(const QString& title, const QString& message);
};
