/*
 * Builds the settings page: three tappable rows, a switch and language boxes for reading text, and
 * a space for an ad. The constructor makes the widgets; viewDidLoad then puts this screen's event
 * filter on the rows and asks for the ad. The filter turns a click or key on a row into a call of
 * the matching tapped method. The switch and the boxes store their values as they change, so
 * leaving the page needs no save step.
 */
#include "SettingVC.h"
#include "platform/PressAction.h"
#include "platform/TextLabel.h"

#include "ads/AdHooks.h"
#include "components/Services.h"
#include "platform/AppInfo.h"
#include "platform/Images.h"
#include "platform/Navigator.h"
#include "platform/Preferences.h"
#include "platform/ShareSheet.h"
#include "platform/TextRecognizer.h"
#include "settings/RemoteSettings.h"
#include "settings/TextReading.h"
#include "ui/CustomView.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

SettingVC::SettingVC() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 47 + 8, 20, 34 + 12);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    back_ = Theme::iconButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), this);
    back_->setObjectName(QStringLiteral("BackBtn"));
    connect(back_, &QPushButton::clicked, this, [this] { BackBtn(); });
    header->addWidget(back_);
    header->addStretch(1);
    column->addLayout(header);

    auto* title = newLabel(QStringLiteral("Settings"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(Theme::font(30, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #14151F;"));
    column->addWidget(title);
    column->addSpacing(4);

    ShareUIView = makeRow(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share App"),
                          QStringLiteral("Send Velunor to a friend"), Theme::accentIndigo);
    ShareUIView->setObjectName(QStringLiteral("ShareUIView"));
    TermsUiview = makeRow(QStringLiteral("doc.on.doc"), QStringLiteral("Terms & Conditions"),
                          QStringLiteral("The terms of using the app"), Theme::accentTeal);
    TermsUiview->setObjectName(QStringLiteral("TermsUiview"));
    PrivacyUiview =
        makeRow(QStringLiteral("person.text.rectangle"), QStringLiteral("Privacy Policy"),
                QStringLiteral("What the app keeps and why"), Theme::accentPurple);
    PrivacyUiview->setObjectName(QStringLiteral("PrivacyUiview"));
    column->addWidget(ShareUIView);
    column->addWidget(TermsUiview);
    column->addWidget(PrivacyUiview);

    // Reading the text of every page costs a second or two a page; a switch lets it go.
    searchableSwitch =
        new QCheckBox(QStringLiteral("Make scans searchable (read their text)"), this);
    searchableSwitch->setObjectName(QStringLiteral("searchableSwitch"));
    searchableSwitch->setAccessibleName(QStringLiteral("Make scans searchable"));
    searchableSwitch->setFont(Theme::font(15));
    searchableSwitch->setStyleSheet(QStringLiteral("color: #14151F;"));
    // Set before the signal is connected, so showing the stored value does not write it back.
    searchableSwitch->setChecked(TextReading::searchable());
    connect(searchableSwitch, &QCheckBox::toggled, this, [](bool on) {
        Preferences::standard().setBool(PreferenceKeys::searchableDocuments, on);
    });
    column->addWidget(searchableSwitch);
    addLanguageRow(column);
    // Takes the spare height, which keeps the ad space at the bottom of the page.
    column->addStretch(1);

    auto* nativeAds = new QWidget(this);
    nativeAds->setObjectName(QStringLiteral("vwNativeAds"));
    vwNativeAds = nativeAds;
    vwNativeAdsHeight = HeightConstraint(nativeAds, 178);
    column->addWidget(nativeAds);
}

void SettingVC::addLanguageRow(QVBoxLayout* column) {
    // One box a language whose data is installed; a page is read in every language ticked.
    auto* heading = newLabel(QStringLiteral("Languages of the text"), this);
    heading->setObjectName(QStringLiteral("lblTextLanguages"));
    heading->setFont(Theme::font(13));
    heading->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    column->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    // The setting is one string of codes joined by plus signs: "eng+deu" gives eng and deu.
    const QStringList chosen = TextReading::languages().split(QLatin1Char('+'));
    const QStringList installed = TextRecognizer::installedLanguages();
    // With no language data installed the grid stays empty, so its heading is hidden too.
    heading->setVisible(!installed.isEmpty());
    for (qsizetype i = 0; i < installed.size(); ++i) {
        const QString code = installed[i];
        auto* box = new QCheckBox(TextRecognizer::displayName(code), this);
        box->setObjectName(QStringLiteral("language_") + code);
        box->setAccessibleName(QStringLiteral("Read text in ") + TextRecognizer::displayName(code));
        box->setFont(Theme::font(15));
        box->setStyleSheet(QStringLiteral("color: #14151F;"));
        // Also set before connecting, so building the page stores nothing. A stored code whose
        // data is not installed gets no box, and the next change stores the ticked boxes only.
        box->setChecked(chosen.contains(code));
        // The label shows a readable name, so the box carries its code for checkedLanguages to
        // read back.
        box->setProperty("languageCode", code);
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            // The toggled signal comes after the state has changed, so this list already reflects
            // the click; unticking the last box gives an empty list.
            const QStringList ticked = checkedLanguages();
            // A page has to be read in some language: the last one ticked stays.
            if (!on && ticked.isEmpty()) {
                // Restoring the tick would emit toggled again and run this handler a second time.
                // The stored languages were not touched, so they still match the boxes.
                const QSignalBlocker quiet(box);
                box->setChecked(true);
                return;
            }
            TextReading::setLanguages(ticked);
        });
        languageBoxes << box;
        // Three boxes to a line: index 4 goes to row 1, column 1.
        grid->addWidget(box, int(i / 3), int(i % 3));
    }
    column->addLayout(grid);
}

// The codes come in the order of the boxes, which is that of the installed languages and not the
// order of ticking. Boxes that no longer exist are skipped.
QStringList SettingVC::checkedLanguages() const {
    QStringList codes;
    for (const QPointer<QCheckBox>& box : languageBoxes)
        if (box && box->isChecked())
            codes << box->property("languageCode").toString();
    return codes;
}

// Makes the look of a row only. A new row also has to be added to the loop in viewDidLoad and to
// the tests in eventFilter, or tapping it does nothing.
CustomView* SettingVC::makeRow(const QString& symbol, const QString& title, const QString& detail,
                               const QColor& accent) {
    auto* row = new CustomView(this);
    row->setCornerRadius(16);
    row->setBackgroundColorCustom(Theme::surface);
    row->setBorderColor(Theme::hairline);
    row->setBorderWidth(1);
    row->setShadowColor(QColor(0x14, 0x15, 0x1F));
    row->setShadowOpacity(0.06f);
    row->setShadowOffsetHeight(2);
    row->setShadowRadius(6);
    row->setFixedHeight(72);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(title);
    row->setAccessibleDescription(detail);
    pressesLikeReturn(row);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);

    auto* badge = new CustomView(row);
    badge->setFixedSize(44, 44);
    badge->setCornerRadius(12);
    // The gradient starts 35 % brighter than the accent and ends in the accent itself.
    badge->setStartColor(accent.lighter(135));
    badge->setEndColor(accent);
    auto* badgeIcon = newLabel(badge);
    // The badge has no layout, so the icon is centred by hand: (44 - 22) / 2 = 11 on each side.
    badgeIcon->setGeometry(11, 11, 22, 22);
    const QIcon icon = Images::icon(symbol, QSize(22, 22), QColor(Qt::white));
    // Passing the pixel ratio keeps the icon sharp on dense displays: at a ratio of 2, 22 units
    // are drawn with 44 pixels.
    badgeIcon->setPixmap(icon.pixmap(QSize(22, 22), devicePixelRatioF()));
    line->addWidget(badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = newLabel(title, row);
    name->setFont(Theme::font(16, QFont::DemiBold));
    name->setStyleSheet(QStringLiteral("color: #14151F;"));
    auto* sub = newLabel(detail, row);
    sub->setFont(Theme::font(13));
    sub->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    texts->addWidget(name);
    texts->addWidget(sub);
    // The texts take all the spare width, which pushes the chevron to the right edge.
    line->addLayout(texts, 1);

    auto* chevron = newLabel(row);
    chevron->setPixmap(
        Images::icon(QStringLiteral("chevron.right"), QSize(14, 14), Theme::secondaryInk)
            .pixmap(QSize(14, 14), devicePixelRatioF()));
    line->addWidget(chevron);
    return row;
}

void SettingVC::viewDidLoad() {
    for (CustomView* row : {ShareUIView.data(), TermsUiview.data(), PrivacyUiview.data()}) {
        row->installEventFilter(this);
        // Rows take taps and, from the keyboard, Return or Space.
        row->setFocusPolicy(Qt::TabFocus);
        // The filter sees only events that reach the row, so the row must not let the mouse
        // through.
        row->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    // The height constraint goes along with the view so that the ad code can work on both.
    showNativeAd(vwNativeAds, vwNativeAdsHeight, true);
}

void SettingVC::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

bool SettingVC::eventFilter(QObject* watched, QEvent* event) {
    auto* row = qobject_cast<CustomView*>(watched);
    // Only the three rows are handled; events of other watched objects go straight to the base
    // class.
    if (row && (row == ShareUIView || row == TermsUiview || row == PrivacyUiview)) {
        bool tapped = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A tap counts on release and only inside the row, so sliding off before letting go
            // cancels it. In a row 72 high, a release at y 80 does nothing.
            tapped = mouse->button() == Qt::LeftButton &&
                     row->rect().contains(mouse->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt reports the main Return key and the keypad's Enter as different keys, so both are
            // tested.
            tapped = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        } else if (event->type() == QEvent::MouseButtonPress) {
            // The press is consumed without acting, because the action waits for the release.
            return true;
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // Keyboard focus shows as the accent ring a focused button has.
            const bool focused = event->type() == QEvent::FocusIn;
            // The focus event is not consumed: after the border changes it still goes on to the
            // base class below.
            row->setBorderColor(focused ? Theme::accentIndigo : Theme::hairline);
            row->setBorderWidth(focused ? 2.5 : 1);
        }
        if (tapped) {
            if (row == ShareUIView)
                shareViewTapped();
            else if (row == TermsUiview)
                termsViewTapped();
            else
                privacyViewTapped();
            // The event ends here, so the row does not handle the same tap itself.
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void SettingVC::shareViewTapped() {
    const QString address = AppInfo::value(AppInfo::StorePageURL);
    // With no store page set there is nothing to share.
    if (address.trimmed().isEmpty() || !services() || !services()->shareSheet || !navigator())
        return;
    // The address is shared as plain text, exactly as configured; trimming serves only the test
    // for emptiness.
    services()->shareSheet->present(navigator(), this, ShareItem::plainText(address));
}

void SettingVC::openPage(const char* settingKey) {
    // Strict parsing rejects malformed text instead of repairing it. Spaces around the value would
    // count as malformed, so they are trimmed first.
    const QUrl page(AppInfo::value(settingKey).trimmed(), QUrl::StrictMode);
    // An address that cannot be formed does nothing, and says nothing.
    if (!page.isValid() || page.isRelative() || page.host().isEmpty())
        return;
    // An opener supplied through the services takes precedence; without one the page goes to the
    // desktop's default handler.
    if (services() && services()->openURL)
        services()->openURL(page);
    else
        QDesktopServices::openUrl(page);
}

void SettingVC::termsViewTapped() {
    openPage(AppInfo::TermsURL);
}

void SettingVC::privacyViewTapped() {
    openPage(AppInfo::PrivacyURL);
}

void SettingVC::BackBtn() {
    if (navigator())
        navigator()->pop(true);
}

void SettingVC::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}
