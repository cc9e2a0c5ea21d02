#include "FuzzSupport.h"
#include "platform/ContactForm.h"
#include "scanning/ScannedContent.h"

// A scanned text down every path of the interpreter's reading half. The first byte picks
// which link schemes the (fake) link opener says it can open; the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t openable = data[0];
    const QString text = QString::fromUtf8(Fuzz::bytes(data + 1, size - 1));
    auto canOpen = [openable](const QUrl& url) {
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return (openable & 1) != 0;
        if (scheme == QLatin1String("sms"))
            return (openable & 2) != 0;
        if (scheme == QLatin1String("prefs"))
            return (openable & 4) != 0;
        return (openable & 8) != 0;
    };
    using ScannedContent::Kind;
    switch (ScannedContent::classify(text, canOpen)) {
    case Kind::WiFi: {
        const auto wifi = ScannedContent::parseWiFi(text);
        (void)ScannedContent::wifiSettingsLink(wifi.name);
        break;
    }
    case Kind::ContactCard: {
        const Contact contact = ScannedContent::parseVCard(text);
        (void)ContactCard::vCard(contact);
        break;
    }
    case Kind::Message: {
        const auto message = ScannedContent::parseMessage(text);
        (void)ScannedContent::messageLink(message);
        break;
    }
    case Kind::Link:
        if (!ScannedContent::parsedUrl(text))
            std::abort(); // a link is a text that parses as a URL
        break;
    case Kind::PhoneNumber:
        (void)ContactCard::vCard(ScannedContent::phoneContact(text));
        break;
    case Kind::PlainText:
        break;
    }
    (void)ScannedContent::queryEncoded(text);
    return 0;
}
