#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class Navigator;
class QFrame;
class QLabel;
class QVariantAnimation;

// What is handed to the share sheet: a picture, a file by its path, or a text.
struct ShareItem {
    QImage image;
    QString filePath;
    QString text;

    static ShareItem picture(const QImage& image) { return {image, {}, {}}; }
    static ShareItem file(const QString& path) { return {{}, path, {}}; }
    static ShareItem plainText(const QString& text) { return {{}, {}, text}; }
    bool isFile() const { return !filePath.isEmpty(); }
    bool isText() const { return !isFile() && image.isNull() && !text.isNull(); }
};

// The system share sheet.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // Shows the sheet for `item` over the navigator's window. `anchor` is the control the
    // share started from; `appeared` runs once the sheet is on screen.
    virtual void present(Navigator* navigator, QWidget* anchor, const ShareItem& item,
                         std::function<void()> appeared = {}) = 0;
};

// What the desktop can do with a shared picture or file, and how it reaches the outside.
struct ShareActions {
    // Asks where a copy should go; empty when the user cancels. A file dialog by default.
    std::function<QString(QWidget* parent, const QString& suggestedPath, const QString& filter)>
        chooseSavePath;
    // Hands a local file to the desktop's default application. QDesktopServices by default.
    std::function<bool(const QUrl&)> openUrl;

    static ShareActions desktop();
};

// The desktop's share sheet: a phone-style sheet drawn inside the window.
class DesktopShareSheet : public ShareSheet {
public:
    explicit DesktopShareSheet(ShareActions actions = ShareActions::desktop());
    void present(Navigator* navigator, QWidget* anchor, const ShareItem& item,
                 std::function<void()> appeared = {}) override;

private:
    ShareActions actions_;
};

// The sheet itself: the item's preview and name, then its actions. A tap outside or the
// close button dismisses it. Tests find it with `current` and press actions by title.
class ShareSheetView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCopy = QStringLiteral("Copy");
    static inline const QString kSaveAs = QStringLiteral("Save As…");
    static inline const QString kOpen = QStringLiteral("Open in Default App");

    ShareSheetView(Navigator* navigator, ShareItem item, ShareActions actions);

    // The sheet shown over `navigator`'s window, if any.
    static ShareSheetView* current(Navigator* navigator);

    void present(std::function<void()> appeared);
    void dismiss();

    const ShareItem& item() const { return item_; }
    QStringList actionTitles() const { return {kCopy, kSaveAs, kOpen}; }
    // Runs the action titled `title` (the sheet closes first); false when there is none.
    bool tapAction(const QString& title);

    // The name a saved or opened copy gets by default ("QRCode.png" for a picture).
    QString itemFileName() const;
    // The bytes a copy holds: the file's bytes as they were when the sheet opened, or the
    // picture as PNG.
    QByteArray itemBytes() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void placeCard(double shown);
    // The preview: the picture, or the first page of a PDF, drawn to fit `box` at `scale`.
    QImage thumbnail(QSize box, qreal scale) const;
    static QImage pdfThumbnail(const QByteArray& bytes, QSize box, qreal scale);
    bool isPdfItem() const;
    void showPreview(QLabel* preview, const QImage& thumb);
    QString subtitle() const;

    void copyToClipboard();
    void saveCopy();
    void openWithDefaultApp();
    void report(const QString& title, const QString& message);

    QPointer<Navigator> navigator_;
    ShareItem item_;
    QByteArray fileBytes_;
    ShareActions actions_;
    QFrame* card_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* detailLabel_ = nullptr;
    QString fullTitle_;
    QString fullDetail_;
    QPointer<QVariantAnimation> animation_;
};
