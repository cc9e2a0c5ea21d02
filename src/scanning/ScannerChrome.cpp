/*
 * Builds and positions the controls that float over a scanner's camera picture, and paints the
 * panel and the frames drawn with them. The free functions create the buttons and the problem
 * label; placeChrome then lays them out from the screen's current size and safe margins, so it has
 * to run again when either changes. Positions are chained: the scan-again panel sits above the
 * picture button and the history button hangs from the flash button. ScanAgainPanel keeps the full
 * scanned text apart from the shortened line it shows, so a new width can cut it afresh.
 */
#include "ScannerChrome.h"

#include "platform/TextLabel.h"
#include "platform/FileDialogs.h"
#include "platform/Images.h"
#include "platform/Locations.h"

#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace ScannerChrome {

QPushButton* roundButton(const QString& symbol, int side, int symbolPoints, const QColor& tint,
                         const QString& accessibleName, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(side, side);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    // A radius of half the side turns the square into a disc: a side of 44 gives 22.
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0,0,0,153); border: none; "
                                         "border-radius: %1px; } "
                                         "QPushButton:pressed { background: rgba(0,0,0,200); }")
                              .arg(side / 2));
    setSymbol(button, symbol, symbolPoints, tint);
    return button;
}

// May be called again on a live button to change its symbol or tint. Both are also kept as dynamic
// properties, since a finished icon cannot tell what it was made from; tint.name() is "#rrggbb",
// so the alpha is not recorded there.
void setSymbol(QPushButton* button, const QString& symbol, int symbolPoints, const QColor& tint) {
    const QSize size(symbolPoints + 4, symbolPoints + 4);
    button->setIcon(Images::icon(symbol, size, tint));
    button->setIconSize(size);
    button->setProperty("symbol", symbol);
    button->setProperty("tint", tint.name());
}

QPushButton* pictureButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Open a picture"), parent);
    button->setObjectName(QStringLiteral("pictureButton"));
    button->setAccessibleName(QStringLiteral("Scan a code in a picture file"));
    button->setCursor(Qt::PointingHandCursor);
    const QSize size(20, 20);
    button->setIcon(Images::icon(QStringLiteral("photo"), size, QColor(Qt::white)));
    button->setIconSize(size);
    // The 22px radius below is half of this height, which gives fully round ends; change the two
    // together. The width is left open until placeButtons settles it.
    button->setFixedHeight(44);
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0,0,0,153); color: white; "
                                         "border: none; border-radius: 22px; "
                                         "padding: 0 18px; font-size: 15px; font-weight: 600; } "
                                         "QPushButton:pressed { background: rgba(0,0,0,200); }"));
    return button;
}

void choosePicture(QWidget* owner, std::function<void(const QString&)> chosen) {
    // A window of its own, not a child: the scanner's buttons stay its own, and the
    // event loop is never held by a modal dialog.
    QFileDialog* dialog =
        FileDialogs::make(owner, QStringLiteral("Open a picture"), Locations::photoLibraryFolder(),
                          FileDialogs::pictureFilter());
    // Changing the parent moves a widget, so the geometry is read before and put back after.
    const QRect over = dialog->geometry();
    dialog->setParent(nullptr, Qt::Dialog);
    dialog->setGeometry(over);
    // Without a parent nothing else deletes the dialog, so closing it must.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // With `owner` as the context, the connection ends when the owner is destroyed, and `chosen`
    // cannot run after that.
    QObject::connect(dialog, &QFileDialog::fileSelected, owner, [chosen](const QString& path) {
        if (!path.isEmpty())
            chosen(path);
    });
    // The dialog is no longer a child, so the owner's end does not take it along; this closes it,
    // and closing deletes it.
    QObject::connect(owner, &QObject::destroyed, dialog, &QWidget::close);
    dialog->show();
}

void placeButtons(QWidget* screen, const QMargins& safe, QPushButton* flash, QPushButton* close,
                  QPushButton* picture) {
    if (flash)
        flash->move(screen->width() - 20 - flash->width(), safe.top() + 20);
    if (close)
        close->move(20, safe.top() + 20);
    if (picture) {
        // The width follows the text and icon and must be settled before centring: on a screen 400
        // wide, a button 180 wide lands at x = 110.
        picture->adjustSize();
        picture->move((screen->width() - picture->width()) / 2,
                      screen->height() - safe.bottom() - 40 - picture->height());
    }
}

// Returns the path of the first local file among the URLs and skips the others. An empty string
// means there is none, so the result serves as both the test and the path.
QString droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

QLabel* problemLabel(QWidget* parent) {
    auto* label = newLabel(parent);
    label->setObjectName(QStringLiteral("cameraProblem"));
    // The reason comes from the media framework and may carry a file name: only text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { background: rgba(0,0,0,200); color: white; "
                                        "border-radius: 12px; padding: 14px; font-size: 15px; }"));
    label->hide();
    return label;
}

// The label needs a parent, whose size stands for the screen. It is safe to repeat with the same
// text, which is how placeChrome centres the label again after a resize.
void showProblem(QLabel* label, const QString& reason) {
    QWidget* screen = label->parentWidget();
    label->setText(reason);
    label->setAccessibleName(reason);
    // Leaves 30 points free on each side, so 400 gives 340; the floor of 120 covers a screen that
    // is still very small.
    const int width = std::max(120, screen->width() - 60);
    label->setFixedWidth(width);
    // Word wrap makes the height depend on the width, so the width is chosen first and both are
    // fixed before centring.
    label->setFixedHeight(label->heightForWidth(width));
    label->move((screen->width() - width) / 2, (screen->height() - label->height()) / 2);
    label->show();
    label->raise();
}

void placeChrome(QWidget* screen, const QMargins& safe, QPushButton* flash, QPushButton* close,
                 QPushButton* picture, ScanAgainPanel* scanAgain, QLabel* problem,
                 QPushButton* history) {
    // This runs first because the panel and the history button below read the new positions of the
    // picture and flash buttons.
    placeButtons(screen, safe, flash, close, picture);
    // With a height of 800, a bottom margin of 34 and the 44-point picture button, that button's y
    // is 682 and the panel ends at 666. Without the button the panel ends at 726.
    if (scanAgain)
        scanAgain->place(screen->width(), picture ? picture->y() - 16
                                                  : screen->height() - safe.bottom() - 40);
    // Only a visible label is placed again, because showProblem would also reveal a hidden one.
    if (problem && problem->isVisible())
        showProblem(problem, problem->text());
    // The history button takes its height from the flash button, so without a flash button it
    // stays where it is.
    if (history && flash)
        history->move(screen->width() - 20 - history->width(), flash->y() + flash->height() + 12);
}

} // namespace ScannerChrome

ScanAgainPanel::ScanAgainPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scanAgainPanel"));
    setAccessibleName(QStringLiteral("Last scanned code"));
    heading_ = newLabel(this);
    heading_->setObjectName(QStringLiteral("scanAgainHeading"));
    heading_->setTextFormat(Qt::PlainText);
    heading_->setStyleSheet(
        QStringLiteral("QLabel { color: white; font-size: 15px; font-weight: 600; }"));
    detailLabel_ = newLabel(this);
    detailLabel_->setObjectName(QStringLiteral("scanAgainDetail"));
    // Scanned text is outside text: shown as its characters, cut in the middle to fit.
    detailLabel_->setTextFormat(Qt::PlainText);
    detailLabel_->setStyleSheet(QStringLiteral("QLabel { color: rgba(255,255,255,210); "
                                               "font-size: 13px; }"));
    button_ = new QPushButton(QStringLiteral("Scan again"), this);
    button_->setObjectName(QStringLiteral("scanAgainButton"));
    button_->setAccessibleName(QStringLiteral("Scan again"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFocusPolicy(Qt::StrongFocus);
    // Return presses it too, as in a dialog.
    button_->setAutoDefault(true);
    button_->setFixedHeight(40);
    button_->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: black; border: none; border-radius: 20px; "
        "padding: 0 18px; font-size: 15px; font-weight: 600; } "
        "QPushButton:focus { border: 2px solid #0A84FF; } "
        "QPushButton:pressed { background: #D8D8D8; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    layout->addWidget(heading_);
    layout->addWidget(detailLabel_);
    layout->addSpacing(6);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    // The click is passed on as the panel's own signal. The panel does not hide itself, so that is
    // left to the listener.
    connect(button_, &QPushButton::clicked, this, &ScanAgainPanel::scanAgain);
    hide();
}

// May be called again while the panel is shown. The full text goes into detail_ and the accessible
// description; only the visible label is shortened.
void ScanAgainPanel::present(const QString& heading, const QString& detail) {
    heading_->setText(heading);
    detail_ = detail;
    elide();
    setAccessibleDescription(heading + QStringLiteral(": ") + detail);
    show();
    raise();
    // With the focus here, the keyboard can start the next scan at once.
    button_->setFocus(Qt::OtherFocusReason);
}

QString ScanAgainPanel::heading() const {
    return heading_->text();
}

// Takes the height from the layout, so call it after the texts are set. A screen 400 wide gives a
// panel 360 wide at x = 20, and the new width sets off resizeEvent, which cuts the text again.
void ScanAgainPanel::place(int screenWidth, int bottom) {
    const int width = screenWidth - 40;
    resize(width, sizeHint().height());
    move(20, bottom - height());
}

// Starts from detail_ and not from the label, so text cut for a narrow panel comes back when the
// panel widens.
void ScanAgainPanel::elide() {
    // One line: line breaks in a code would otherwise push the button out of the panel.
    QString line = detail_;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The 32 is the layout's left and right margins, 16 each; a panel 360 wide leaves 328 for the
    // text. The floor of 40 covers a panel that has no real width yet.
    const int room = std::max(40, width() - 32);
    detailLabel_->setText(detailLabel_->fontMetrics().elidedText(line, Qt::ElideMiddle, room));
    detailLabel_->setToolTip(detail_);
}

void ScanAgainPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void ScanAgainPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // An alpha of 190 out of 255 is about 75 % opaque, so the picture still shows faintly through.
    painter.setBrush(QColor(0, 0, 0, 190));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

ScannerFrameView::ScannerFrameView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScannerFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // The 2-point pen is centred on its path, so pulling the path in by 1 keeps the whole line
    // inside the widget.
    frame.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    painter.fillPath(frame, QColor(0, 0, 0, 26));
    painter.setPen(QPen(Qt::white, 2));
    // No brush has been set yet, so this adds the outline without filling the square again.
    painter.drawPath(frame);
    // Each mark: a 3 × 20 and a 20 × 3 bar on its corner, with a soft dark shadow.
    const double w = width(), h = height();
    const QList<QRectF> bars = {
        {0, 0, 3, 20},      {0, 0, 20, 3},     {w - 3, 0, 3, 20},      {w - 20, 0, 20, 3},
        {0, h - 20, 3, 20}, {0, h - 3, 20, 3}, {w - 3, h - 20, 3, 20}, {w - 20, h - 3, 20, 3},
    };
    painter.setPen(Qt::NoPen);
    // All shadows are drawn before the white bars; otherwise the shadow of one bar would darken
    // its neighbour at the shared corner.
    for (const QRectF& bar : bars) {
        painter.setBrush(QColor(0, 0, 0, 64));
        painter.drawRoundedRect(bar.adjusted(-1.5, -1.5, 1.5, 1.5), 2, 2);
    }
    painter.setBrush(Qt::white);
    for (const QRectF& bar : bars)
        painter.drawRect(bar);
}

ScannerGuideView::ScannerGuideView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ScannerGuideView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(Qt::NoBrush);
    // Half of the 3-point pen lies outside the path, hence the inset of 1.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x34, 0xC7, 0x59)); // the system green
    const double w = width(), h = height();
    // These are the top left points of the 20-point squares: in a view 250 wide, the right-hand
    // ones start at 230.
    for (const QPointF& at :
         {QPointF(0, 0), QPointF(w - 20, 0), QPointF(0, h - 20), QPointF(w - 20, h - 20)})
        painter.drawRoundedRect(QRectF(at, QSizeF(20, 20)), 2, 2);
}
