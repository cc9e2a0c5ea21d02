/*
 * Runs each input as one scanned text through a single scanner screen, then closes what that put
 * up. The harness is built on the first call and reused, so anything the scanner or the fake
 * pasteboard keeps carries over to the next input. Each run hands over the text, lets queued
 * events run, then clears alerts and presented screens.
 */
#include "FuzzSupport.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/CameraSource.h"
#include "platform/LinkOpener.h"
#include "platform/Navigator.h"
#include "platform/Pasteboard.h"
#include "platform/PhoneWindow.h"
#include "platform/Screen.h"
#include "platform/Storyboard.h"
#include "platform/SystemSounds.h"
#include "scanning/QRScanner.h"
#include "scanning/ScanningScreens.h"

#include <QCoreApplication>
#include <QUrl>
#include <memory>

// The camera scanner acting on a scanned text, with fakes for the clipboard, the link
// opener and the sounds; the contact form it presents is closed unsaved. The first byte
// picks which alert button is pressed and whether links open.
namespace {

class FakePasteboard : public Pasteboard {
public:
    void setString(const QString& text) override { value = text; }
    QString string() const override { return value; }
    QString value;
};

class FakeLinkOpener : public LinkOpener {
public:
    // The desktop opener's own address check still applies; the flag can only refuse more.
    bool canOpen(const QUrl& url) const override {
        return DesktopLinkOpener::isAllowed(url) && opens;
    }
    // The completion runs before this returns, with the same flag that canOpen uses.
    void open(const QUrl&, std::function<void(bool)> completion) override {
        if (completion)
            completion(opens);
    }
    void openFile(const QString&) override {}
    bool opens = true;
};

class SilentSounds : public SoundPlayer {
public:
    void play(int) override {}
};

struct Harness {
    FakePasteboard pasteboard;
    FakeLinkOpener opener;
    SilentSounds sounds;
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
    QRScanner* scanner = nullptr;

    Harness() {
        Navigator::setAnimationDuration(0);
        registerScanningScreens();
        services.pasteboard = &pasteboard;
        services.linkOpener = &opener;
        services.sounds = &sounds;
        services.makeCameraSource = []() -> std::unique_ptr<FrameSource> { return nullptr; };
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        // Never shown: painting would take nearly all the time, and draws nothing we read.
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->navigator()->setRoot(new Screen);
        scanner = qobject_cast<QRScanner*>(storyboard->instantiate(QStringLiteral("QRScanner")));
        window->navigator()->push(scanner, false);
        settle();
    }
    // Outside an event loop processEvents leaves deleteLater objects alone, so they are deleted
    // explicitly. Handling one round may post more events, hence the repeats.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Back to the scanner alone: alerts answered, presented screens closed.
    void clear(int button) {
        Navigator* nav = window->navigator();
        // Answering an alert can bring up another, so the rounds are capped at eight and an input
        // cannot loop here forever.
        for (int guard = 0; guard < 8; ++guard) {
            if (AlertController* alert = nav->currentAlert()) {
                const QStringList titles = alert->actionTitles();
                // An alert without actions is dismissed directly, as the remainder below would
                // divide by zero.
                if (titles.isEmpty())
                    alert->dismiss();
                else
                    alert->tapAction(titles.at(button % titles.size()));
            } else if (!nav->presented().isEmpty()) {
                nav->dismiss(false);
            } else {
                break;
            }
            settle();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ensureApplication();
    // Built after the application, which widgets need to exist first.
    static Harness* harness = new Harness;
    if (size == 0)
        return 0;
    // The top bit makes links fail and the low seven pick the button: 0x85 refuses links and gives
    // 5, which on a two-button alert taps index 1.
    harness->opener.opens = (data[0] & 0x80) == 0;
    const QString text = QString::fromUtf8(Fuzz::bytes(data + 1, size - 1));
    harness->scanner->handleScannedContent(text);
    Harness::settle();
    harness->clear(data[0] & 0x7f);
    return 0;
}
