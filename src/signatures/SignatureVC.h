#pragma once

#include "platform/HeightConstraint.h"
#include "platform/Screen.h"

#include <QImage>
#include <QPointer>

class QLabel;
class QPushButton;
class QSlider;
class SignatureView;
class ColorPickerSheet;

// The signature pad screen: draw, choose colour and width, clear, and save under a name
// into the signature library.
class SignatureVC : public Screen {
    Q_OBJECT
public:
    SignatureVC();

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;

    // The slider works in tenths; its value in points.
    static constexpr int kSliderSteps = 10;
    // The label for a slider value: rounded to one decimal, "Size: 7.5".
    static QString sizeLabel(double value);
    static float roundedSize(double value);

    void backButtonTapped();
    // A new slider value in points (1 to 10).
    void SizeSlider(double value);
    double sliderValue() const;
    void changeColorTapped();
    void clearSignTapped();
    void saveSignTapped();

    QPointer<SignatureView> signatureView;
    QPointer<QPushButton> changeColorButton;
    QPointer<QPushButton> clearButton;
    QPointer<QPushButton> saveButton;
    QPointer<QPushButton> backButton;
    QPointer<QWidget> vwNativeAds;
    HeightConstraint vwNativeAdsHeight;
    QPointer<QLabel> SliderValueLbl;
    QPointer<QSlider> sizeSlider;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applySize(double value);
    void saveFlow();
    void askForName(const QImage& rendered);
    void saveNamed(const QImage& rendered, const QString& name);
    void showAlert(const QString& title, const QString& message, std::function<void()> onOk = {});

    QWidget* padFrame_ = nullptr;
};
