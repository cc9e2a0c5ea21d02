#pragma once

#include "platform/HeightConstraint.h"
#include "platform/Screen.h"
#include "qrcreate/QRPayload.h"
#include "qrcreate/QRType.h"

#include <QImage>
#include <QList>
#include <QtGlobal>

class AnimatedImageView;
class QLabel;
class QLineEdit;
class QPushButton;
struct Template;

// The code creator: the user picks a content type, fills in its fields and taps create;
// the fields are checked, the payload is built and styled with the template chosen in the
// gallery, and the result screen shows it (a still picture, or the payload and template
// for a template that plays a GIF behind the code).
class CreateQRCodeVC : public Screen {
    Q_OBJECT
    // Set by the opener before the screen is shown.
    Q_PROPERTY(qint64 selectedTemplateId READ selectedTemplateIdValue WRITE setSelectedTemplateId)
    // The gallery's preview of that template, when it has one, shown as a reminder.
    Q_PROPERTY(QImage templatePreview READ templatePreview WRITE setTemplatePreview)
public:
    CreateQRCodeVC();

    void viewDidLoad() override;

    qint64 selectedTemplateIdValue() const { return selectedTemplateId; }
    void setSelectedTemplateId(qint64 id);
    QImage templatePreview() const;
    void setTemplatePreview(const QImage& picture);

    // Actions of the screen's buttons.
    void backButtonTapped();
    void typeButtonTapped();
    void createCodeTapped();

    // Moves the focus along the contact fields; every other field lets the keyboard go.
    bool textFieldShouldReturn(QLineEdit* field);
    void setSelectedType(QRType type);

    // What the fields hold now.
    QRFields fields() const;

    QRType selectedType = QRType::text;
    qint64 selectedTemplateId = 0;
    // True while a pressed create is being styled.
    bool isCreating() const { return creating_; }

    QPushButton* btnBack = nullptr;
    QWidget* vwStyle = nullptr;
    AnimatedImageView* imgStyle = nullptr;
    QLabel* lblStyle = nullptr;
    QPushButton* typeButton = nullptr;
    QLabel* inputLabel = nullptr;
    QLineEdit* inputField = nullptr;
    QPushButton* createButton = nullptr;
    QWidget* vwBannerAds = nullptr;
    HeightConstraint vwBannerAdsHeight;
    QWidget* contactStackView = nullptr;
    QLineEdit* nameField = nullptr;
    QLineEdit* phoneField = nullptr;
    QLineEdit* addressField = nullptr;
    QLineEdit* emailField = nullptr;
    QWidget* wifiStackView = nullptr;
    QLineEdit* ssidField = nullptr;
    QLineEdit* passwordField = nullptr;

Q_SIGNALS:
    // The create action has come to an end: a message, the result screen, or nothing.
    void createFinished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildViews();
    void buildStyleCard();
    void updateStyleCard();
    void styleFields();
    void updateForSelectedType();
    void showMessage(const QString& message);
    void showStill(const QImage& image, const QString& payload);
    void showAnimated(const QString& payload, const Template& templ);
    void setCreating(bool creating);

    QList<QLineEdit*> styledFields_;
    bool creating_ = false;
};
