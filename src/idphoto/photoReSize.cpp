/*
 * Builds a scrolling list of five document cards above a banner slot, and opens the capture screen
 * for the card that is clicked. The constructor makes the cards through typeButton(), which reads
 * sizes from IdPhoto, and wires each to a slot that calls open() with its type. open() goes
 * through the pacing helper, creates the next screen from the storyboard and passes it the type as
 * a property. eventFilter() moves the layout's foot when the banner is shown or hidden.
 */
#include "photoReSize.h"
#include "platform/TextLabel.h"

#include "ads/AdHooks.h"
#include "platform/Navigator.h"
#include "platform/Storyboard.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The document's outline in its proportions, with a head and shoulders inside.
class ProportionGlyph : public QWidget {
public:
    // The height must not be zero, as the ratio divides by it. Mouse events pass through so that a
    // click on the glyph reaches the card beneath.
    ProportionGlyph(double widthMm, double heightMm, QWidget* parent)
        : QWidget(parent), ratio_(widthMm / heightMm) {
        setFixedSize(56, 56);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xEE, 0xEE, 0xFD));
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        const double box = 38;
        // The longer side fills the 38-pixel box. A 35 × 45 shape has a ratio of 0.78 and becomes
        // 29.6 wide by 38 high; 85.6 × 54 has 1.59 and becomes 38 by 24.
        const QSizeF shape = ratio_ >= 1 ? QSizeF(box, box / ratio_) : QSizeF(box * ratio_, box);
        const QRectF frame(QPointF((width() - shape.width()) / 2, (height() - shape.height()) / 2),
                           shape);
        p.setBrush(Qt::white);
        p.setPen(QPen(Theme::brandStart, 2));
        p.drawRoundedRect(frame, 3, 3);
        // Clearly wide shapes keep the portrait in a square at the left so that the rest can hold
        // lines of text; others give it the whole frame less a 3-pixel inset.
        const QRectF face = ratio_ > 1.2 ? QRectF(frame.left() + 3, frame.top() + 3,
                                                  frame.height() - 6, frame.height() - 6)
                                         : frame.adjusted(3, 3, -3, -3);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::brandStart);
        const double r = face.width() * 0.2;
        p.drawEllipse(QPointF(face.center().x(), face.top() + face.height() * 0.38), r, r);
        // Angles are in sixteenths of a degree, so this draws the upper half of the ellipse. That
        // half spans 0.66 to 0.96 of the face's height, which keeps the shoulders inside the
        // frame.
        p.drawChord(QRectF(face.center().x() - face.width() * 0.36,
                           face.top() + face.height() * 0.66, face.width() * 0.72,
                           face.height() * 0.6),
                    0, 180 * 16);
        // Needs the same 1.2 limit as the portrait. In a 38 × 24 frame the portrait ends 21 from
        // the left, leaving bars 38 - 21 - 8 = 9 wide; at a ratio of 1 the width would be
        // negative.
        if (ratio_ > 1.2) {
            p.setBrush(QColor(0xC9, 0xCA, 0xF5));
            for (int i = 0; i < 3; ++i)
                p.drawRoundedRect(QRectF(face.right() + 4, frame.top() + 5 + i * 6,
                                         frame.right() - face.right() - 8, 2.5),
                                  1, 1);
        }
    }

private:
    double ratio_;
};

// Draws the card itself in place of the styled button face, so text set on the button would not
// appear; typeButton() puts labels on top instead.
class CardButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Theme::paintCard(p, QRectF(rect()).adjusted(0, 0, 0, -3), 18);
        if (isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 12));
            p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -3), 18, 18);
        }
    }
};

// Room kept at the foot for the floating tab bar: below the list, and below a banner, which
// also clears the scan button rising above the bar.
constexpr int kListFoot = 110;
// Comes to 207, which is 97 more than kListFoot.
constexpr int kBannerFoot = 34 + 165 + 8;

} // namespace

photoReSize::photoReSize() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 47 + 8, 0, kListFoot);
    column->setSpacing(0);

    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(20, 0, 20, 0);
    heading->setSpacing(2);
    auto* title = newLabel(QStringLiteral("ID Photo"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(Theme::font(28, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #14151F;"));
    auto* subtitle = newLabel(QStringLiteral("Photos sized to print at the document's size"), this);
    subtitle->setFont(Theme::font(14));
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    heading->addWidget(title);
    heading->addWidget(subtitle);
    column->addLayout(heading);
    column->addSpacing(14);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; border: none; }"
                       "QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* list = new QWidget;
    auto* cards = new QVBoxLayout(list);
    cards->setContentsMargins(20, 4, 20, 8);
    cards->setSpacing(12);
    passport = typeButton(DocumentType::passport, QStringLiteral("passport"));
    PanCardBtn = typeButton(DocumentType::panCard, QStringLiteral("PanCard"));
    AdharCardBtn = typeButton(DocumentType::adharCard, QStringLiteral("AdharCard"));
    DrivingBtn = typeButton(DocumentType::driving, QStringLiteral("Driving"));
    passportSizePhoto = typeButton(DocumentType::passportSize, QStringLiteral("passportSizePhoto"));
    connect(passport, &QPushButton::clicked, this, &photoReSize::Passport);
    connect(PanCardBtn, &QPushButton::clicked, this, &photoReSize::PanCard);
    connect(AdharCardBtn, &QPushButton::clicked, this, &photoReSize::AdharCard);
    connect(DrivingBtn, &QPushButton::clicked, this, &photoReSize::Driving);
    connect(passportSizePhoto, &QPushButton::clicked, this, &photoReSize::PassportSizePhoto);
    // typeButton() returns parentless buttons; adding them to the layout gives them to the list,
    // which shows them in this order.
    for (QPushButton* b : {passport.data(), PanCardBtn.data(), AdharCardBtn.data(),
                           DrivingBtn.data(), passportSizePhoto.data()})
        cards->addWidget(b);
    cards->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    vwBannerAds = new QWidget(this);
    vwBannerAds->setObjectName(QStringLiteral("vwBannerAds"));
    vwBannerAdsHeight = HeightConstraint(vwBannerAds, 50);
    vwBannerAds->installEventFilter(this);
    auto* bannerRow = new QHBoxLayout;
    bannerRow->setContentsMargins(20, 0, 20, 0);
    bannerRow->addWidget(vwBannerAds);
    column->addLayout(bannerRow);
}

bool photoReSize::eventFilter(QObject* watched, QEvent* event) {
    // The tab bar and its scan button float over this screen's foot, as on the home screen:
    // the list stops above the bar, and a banner stands clear of the button as well.
    if (watched == vwBannerAds &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // isVisibleTo() asks whether the banner itself is hidden, whatever the screen's state.
        // Hide events also arrive when the whole screen goes away, and judging by the event type
        // would then drop the banner's foot.
        const int foot = vwBannerAds->isVisibleTo(this) ? kBannerFoot : kListFoot;
        QMargins margins = layout()->contentsMargins();
        margins.setBottom(foot);
        layout()->setContentsMargins(margins);
    }
    return Screen::eventFilter(watched, event);
}

QPushButton* photoReSize::typeButton(DocumentType type, const QString& objectName) {
    // The type must be one that both IdPhoto lookups know, since their results are dereferenced
    // directly.
    const IdPhoto::DocumentInfo i = *IdPhoto::info(type);
    const QSize px = *IdPhoto::canvasPixels(type);
    auto* button = new CardButton;
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(84);
    const QString size = QStringLiteral("%1 × %2 mm").arg(i.widthMm).arg(i.heightMm);
    // The button has no text of its own, so its spoken name is put together here from the title
    // and size.
    button->setAccessibleName(i.title + QStringLiteral(", ") + size);
    auto* row = new QHBoxLayout(button);
    // The bottom margin is 3 larger than the top because CardButton's card ends 3 pixels above the
    // widget's edge; this centres the content on the card.
    row->setContentsMargins(14, 10, 16, 13);
    row->setSpacing(14);
    row->addWidget(new ProportionGlyph(i.widthMm, i.heightMm, button));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = newLabel(i.title, button);
    name->setFont(Theme::font(17, QFont::Bold));
    name->setStyleSheet(QStringLiteral("color: #14151F;"));
    auto* detail =
        newLabel(size + QStringLiteral(" · %1 × %2 px").arg(px.width()).arg(px.height()), button);
    detail->setFont(Theme::font(13));
    detail->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    for (QLabel* l : {name, detail}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);
    auto* chevron = newLabel(QStringLiteral("›"), button);
    chevron->setFont(Theme::font(26));
    chevron->setStyleSheet(QStringLiteral("color: #B0B2C3;"));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    return button;
}

void photoReSize::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

void photoReSize::viewDidLoad() {
    BannerAdManager::shared().loadBanner(this, vwBannerAds, vwBannerAdsHeight,
                                         bannerHostCompletion(vwBannerAds, vwBannerAdsHeight));
}

void photoReSize::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

void photoReSize::open(DocumentType type) {
    // The paced action may run after the screen is gone, so it holds a guarded pointer and tests
    // it before touching any member.
    QPointer<photoReSize> self(this);
    runPacedAction([self, type] {
        if (!self)
            return;
        self->selectedDocumentType = type;
        Navigator* nav = self->navigator();
        Storyboard* board = self->storyboard();
        if (!nav || !board)
            return;
        Screen* next = board->instantiate(QStringLiteral("CreatePhotoResize"));
        if (!next)
            return;
        // Handed over by property: the screens do not know each other's classes.
        next->setProperty("documentType", int(type));
        // Pushed after the property is set, so that the type is in place when the new screen is
        // presented.
        nav->push(next, true);
    });
}
