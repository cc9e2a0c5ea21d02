#include "FuzzSupport.h"
#include "platform/ContactForm.h"
#include "scanning/ScannedContent.h"

// The vCard and Wi-Fi readers on any text, whatever its prefix; then what the contact form
// does with a contact read from a card: write it out and name its file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    const Contact contact = ScannedContent::parseVCard(text);
    (void)ScannedContent::parseVCard(QString::fromUtf8(ContactCard::vCard(contact)));
    // The card's file name comes from scanned text: it must stay a bare name.
    const QString name = ContactCard::freeFileName(contact, QStringLiteral("/nonexistent"));
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".vcf")))
        std::abort();
    const auto wifi = ScannedContent::parseWiFi(text);
    (void)ScannedContent::wifiSettingsLink(wifi.name);
    return 0;
}
