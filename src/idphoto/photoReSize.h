#pragma once

#include "DocumentType.h"
#include "platform/HeightConstraint.h"
#include "platform/Screen.h"

#include <QPointer>

class QPushButton;

// The ID-photo tab: choose the document the photo is for.
class photoReSize : public Screen {
    Q_OBJECT
public:
    photoReSize();

    void viewDidLoad() override;
    void viewWillAppear() override;

    // The five button actions: paced, then open the capture screen for the type.
    void Passport() { open(DocumentType::passport); }
    void PanCard() { open(DocumentType::panCard); }
    void AdharCard() { open(DocumentType::adharCard); }
    void Driving() { open(DocumentType::driving); }
    void PassportSizePhoto() { open(DocumentType::passportSize); }

    DocumentType selectedDocumentType = DocumentType::passport;

    QPointer<QPushButton> passport;
    QPointer<QPushButton> PanCardBtn;
    QPointer<QPushButton> AdharCardBtn;
    QPointer<QPushButton> DrivingBtn;
    QPointer<QPushButton> passportSizePhoto;
    QPointer<QWidget> vwBannerAds;
    HeightConstraint vwBannerAdsHeight;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(DocumentType type);
    QPushButton* typeButton(DocumentType type, const QString& objectName);
};
