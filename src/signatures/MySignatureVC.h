#pragma once

#include "SignatureModel.h"
#include "platform/HeightConstraint.h"
#include "platform/Screen.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>

class QScrollArea;
class QVBoxLayout;
class Preferences;

// One row of the library: a fixed signature picture, the name with ".png", and the share
// and delete buttons. Tapping the row anywhere else picks it.
class MySignatureCell : public QPushButton {
    Q_OBJECT
public:
    static inline const QString reuseIdentifier = QStringLiteral("MySignatureCell");

    explicit MySignatureCell(QWidget* parent = nullptr);

    QLabel* SignImg = nullptr;
    QLabel* SignatureName = nullptr;
    QPushButton* DeleteSign = nullptr;
    QPushButton* ShareBtn = nullptr;
    int tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The signature library: lists the saved signatures, shares or deletes one, and picks one
// for an opener that set `signatureCallback`.
class MySignatureVC : public Screen {
    Q_OBJECT
    Q_PROPERTY(SignatureCallback signatureCallback READ callback WRITE setCallback)
public:
    MySignatureVC();

    void viewDidLoad() override;
    void viewWillAppear() override;

    // Called at most once per opening with the chosen signature as saved (scale 1); the
    // library then pops itself.
    SignatureCallback signatureCallback;
    SignatureCallback callback() const { return signatureCallback; }
    void setCallback(const SignatureCallback& callback) { signatureCallback = callback; }
    QList<SignatureModel> signatures;

    int numberOfRows() const { return int(signatures.size()); }
    // The row's cell as shown, or nullptr.
    MySignatureCell* cellForRow(int row) const;

    void shareSignature(int row);
    void deleteSignature(int row);
    void didSelectRow(int row);
    void BackBtn();

    QPointer<QScrollArea> MySignatureTableview;
    QPointer<QWidget> NoData;
    QPointer<QWidget> vwBannerAds;
    HeightConstraint vwBannerAdsHeight;
    QPushButton* backButton = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Preferences* store() const;
    void reloadData();
    void updateNoData();
    void share(const SignatureModel& record);

    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QList<QPointer<MySignatureCell>> cells_;
    bool picked_ = false;
};
