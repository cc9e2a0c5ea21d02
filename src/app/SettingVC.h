#pragma once

#include "platform/HeightConstraint.h"
#include "platform/Screen.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QVBoxLayout;

class CustomView;
class QPushButton;

// Settings: share the app, open the terms and the privacy policy, whether and in which
// languages saved documents are read, and a small native advertisement.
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
    // The languages text is read in, one box each, in the order shown.
    QList<QPointer<QCheckBox>> languageBoxes;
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
    void addLanguageRow(QVBoxLayout* column);
    QStringList checkedLanguages() const;

    QPushButton* back_ = nullptr;
};
