#pragma once

#include "platform/HeightConstraint.h"
#include "platform/Screen.h"

#include <QPointer>

class QCheckBox;

class CustomView;
class QPushButton;

// Settings: share the app, open the terms and the privacy policy, and a small
// native advertisement. It keeps no state.
class SettingVC : public Screen {
    Q_OBJECT
public:
    SettingVC();

    void viewDidLoad() override;
    void viewWillAppear() override;

    QPointer<CustomView> ShareUIView;
    QPointer<CustomView> TermsUiview;
    QPointer<CustomView> PrivacyUiview;
    // On: scans and photo PDFs get a text layer, so they can be searched.
    QPointer<QCheckBox> searchableSwitch;
    QPointer<QWidget> vwNativeAds;
    HeightConstraint vwNativeAdsHeight;
    QPushButton* backButton() const { return back_; }

    void shareViewTapped();
    void termsViewTapped();
    void privacyViewTapped();
    void BackBtn();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CustomView* makeRow(const QString& symbol, const QString& title, const QString& detail,
                        const QColor& accent);
    void openPage(const char* settingKey);

    QPushButton* back_ = nullptr;
};
