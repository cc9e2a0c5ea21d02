#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

class Navigator;
class Screen;

// Files handed to the app, from its command line ("velunor scan.pdf", the desktop entry's
// %F) or dropped on the window. A PDF opens in the document library's preview; pictures
// get an action sheet offering to scan them for codes or to make a PDF of them. Files wait
// until the launch flow reaches the tab bar, so a first launch still asks for privacy
// acceptance first.
//
// The target screen gets the files before it is pushed, by name and without this class
// knowing its type: an invokable `openFile(QString)` or `makePdfFromPictures(QStringList)`
// when it has one, and always the dynamic property of the same name for it to read when
// its view loads.
class FileOpenRouter : public QObject {
    Q_OBJECT
public:
    enum class Kind { Pdf, Picture };

    explicit FileOpenRouter(Navigator* navigator);

    // What the file holds, judged by its content (not its name); none for anything else.
    static std::optional<Kind> kindOf(const QString& path);
    // Why `path` cannot be opened, as a sentence naming the file ("notes.pdf is not a PDF or
    // a picture."); empty when it can be.
    static QString problemWith(const QString& path);
    // Files that exist and hold a PDF or a picture; the others are logged and left out.
    static QStringList openable(const QStringList& paths);

    // Opens what can be opened; the rest is said in one alert once the window is ready.
    void open(const QStringList& paths);
    QStringList pending() const { return pending_; }

private:
    void routeWhenReady();
    void sayRefused();
    void openPdf(const QString& path);
    void offerPictures(const QStringList& pictures);
    void pushWith(const QString& identifier, const char* method, const QVariant& value);

    QPointer<Navigator> navigator_;
    QStringList pending_;
    QStringList refused_;
};
