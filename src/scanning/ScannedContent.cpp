/*
 * Sorts a scanned text into a kind and takes it apart for the action that follows. classify()
 * looks at prefixes, then links, then digits; the parse functions then turn a Wi-Fi, contact card
 * or message text into plain values, and two builders turn values back into links. The links built
 * here, like the link test in classify(), go through parsedUrl(), so one rule decides what counts
 * as a URL. Nothing is kept between calls.
 */
#include "ScannedContent.h"

#include <QRegularExpression>

namespace ScannedContent {

namespace {

// Covers LF, VT, FF and CR, then next line, line separator and paragraph separator. CR LF counts
// as two breaks, with an empty piece between them that parseVCard() skips.
bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Spaces and tabs only: line breaks are not white space here.
QString trimmed(const QString& s) {
    qsizetype begin = 0, end = s.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(s[begin]))
        ++begin;
    while (end > begin && blank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

// Takes the whole key with its parameters. The order decides when several match:
// TEL;TYPE=WORK,CELL is Mobile, because the cell test comes first.
Contact::Label phoneLabel(const QString& key) {
    if (key.contains(QLatin1String("CELL")) || key.contains(QLatin1String("MOBILE")))
        return Contact::Label::Mobile;
    if (key.contains(QLatin1String("WORK")))
        return Contact::Label::Work;
    if (key.contains(QLatin1String("HOME")))
        return Contact::Label::Home;
    return Contact::Label::Main;
}

// Reads one card line into `contact`. TEL;TYPE=WORK:5550100 splits into the key TEL;TYPE=WORK,
// whose first part names the property, and the value 5550100. Splitting at the first colon after
// the key leaves later colons in the value, which a web address needs. Unknown properties, BEGIN
// and END among them, are ignored. Repeated phones, emails, addresses and URLs add up, while a
// repeated title or note replaces the earlier one.
void readLine(const QString& line, Contact& contact) {
    // Leading colons are passed over; the split is at the next colon.
    qsizetype start = 0;
    while (start < line.size() && line[start] == QLatin1Char(':'))
        ++start;
    const qsizetype colon = line.indexOf(QLatin1Char(':'), start);
    if (colon < 0)
        return;
    const QString rawKey = line.mid(start, colon - start);
    const QString rawValue = line.mid(colon + 1);
    if (rawKey.isEmpty() || rawValue.isEmpty())
        return;
    const QString key = trimmed(rawKey);
    const QString value = trimmed(rawValue);
    const QStringList names = key.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return;
    const QString property = names.first().toUpper();

    if (property == QLatin1String("N")) {
        // The order is family, given, middle, prefix, suffix. Empty pieces are kept by the split
        // so positions hold: Doe;Jane;;Dr. gives the prefix Dr. and an empty middle name.
        const QStringList pieces = value.split(QLatin1Char(';'));
        if (pieces.size() < 2)
            return;
        contact.familyName = trimmed(pieces[0]);
        contact.givenName = trimmed(pieces[1]);
        if (pieces.size() > 2)
            contact.middleName = trimmed(pieces[2]);
        if (pieces.size() > 3)
            contact.namePrefix = trimmed(pieces[3]);
        if (pieces.size() > 4)
            contact.nameSuffix = trimmed(pieces[4]);
    } else if (property == QLatin1String("FN")) {
        // The full name only fills a gap. With N:Doe;Jane the given name ends as Jane whichever
        // line comes first, since N overwrites what FN put there.
        if (contact.givenName.isEmpty())
            contact.givenName = value;
    } else if (property == QLatin1String("TEL")) {
        contact.phoneNumbers << Contact::Phone{phoneLabel(key), value};
    } else if (property == QLatin1String("EMAIL")) {
        contact.emailAddresses << Contact::Text{
            key.contains(QLatin1String("HOME")) ? Contact::Label::Home : Contact::Label::Work,
            value};
    } else if (property == QLatin1String("ADR")) {
        // Needs all seven pieces, because they are read by position. The first, the post office
        // box, is not used.
        const QStringList pieces = value.split(QLatin1Char(';'));
        if (pieces.size() < 7)
            return;
        QStringList street;
        // Street before extension: ;Floor 2;1 Main St;... gives "1 Main St" and "Floor 2" on two
        // lines. Empty parts are skipped so no blank line appears.
        for (const QString& part : {pieces[2], pieces[1]})
            if (!part.isEmpty())
                street << part;
        contact.postalAddresses << Contact::Address{
            key.contains(QLatin1String("WORK")) ? Contact::Label::Work : Contact::Label::Home,
            street.join(QLatin1Char('\n')),
            pieces[3],
            pieces[4],
            pieces[5],
            pieces[6]};
    } else if (property == QLatin1String("ORG")) {
        contact.organizationName = value;
    } else if (property == QLatin1String("TITLE")) {
        contact.jobTitle = value;
    } else if (property == QLatin1String("URL")) {
        const Contact::Label label = key.contains(QLatin1String("WORK")) ? Contact::Label::Work
                                     : key.contains(QLatin1String("HOME"))
                                         ? Contact::Label::Home
                                         : Contact::Label::HomePage;
        contact.urlAddresses << Contact::Text{label, value};
    } else if (property == QLatin1String("NOTE")) {
        contact.note = value;
    }
}

} // namespace

// Whitespace anywhere rules a text out, so ordinary sentences are not links. A single word such as
// hello still passes as a relative URL, so a caller has to judge the scheme itself, as classify()
// does through canOpen.
std::optional<QUrl> parsedUrl(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (c.isSpace())
            return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// The order is the rule. The fixed prefixes come first because SMS:5550100 also parses as a URL,
// and links come before digits so that a link holding a long number stays a link. Prefixes are
// case-sensitive, and with an empty canOpen nothing is classed as a link.
Kind classify(const QString& text, const std::function<bool(const QUrl&)>& canOpen) {
    if (text.startsWith(QLatin1String("WIFI:")))
        return Kind::WiFi;
    if (text.startsWith(QLatin1String("BEGIN:VCARD")))
        return Kind::ContactCard;
    if (text.startsWith(QLatin1String("SMSTO:")) || text.startsWith(QLatin1String("SMS:")))
        return Kind::Message;
    if (const auto url = parsedUrl(text); url && canOpen && canOpen(*url))
        return Kind::Link;
    // Any decimal digit counts, as in the system's regular expressions.
    static const QRegularExpression tenDigits(QStringLiteral("\\d{10,}"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    // Ten digits in a row anywhere are enough: "Call 5550100123 now" is a phone number, while
    // 555-010-0123 is plain text because its longest run is four.
    if (tenDigits.isValid() && tenDigits.match(text).hasMatch())
        return Kind::PhoneNumber;
    return Kind::PlainText;
}

// Works on the UTF-8 bytes, so a space becomes %20 and a percent sign %25. Without it a name or
// message with a space would be refused by parsedUrl().
QString queryEncoded(const QString& text) {
    // What a URL query may hold unencoded, besides letters, digits and "-._~".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,;=:@/?"));
}

// Fields may come in any order and others are passed over: WIFI:T:WPA;S:Home;P:secret;; gives the
// name Home and the password secret. The loop takes each field by value because remove() edits it
// in place.
WiFi parseWiFi(const QString& text) {
    QString rest = text;
    rest.remove(QStringLiteral("WIFI:"));
    WiFi wifi;
    for (QString field : rest.split(QLatin1Char(';'))) {
        if (field.startsWith(QLatin1String("S:")))
            wifi.name = field.remove(QStringLiteral("S:"));
        else if (field.startsWith(QLatin1String("P:")))
            wifi.password = field.remove(QStringLiteral("P:"));
    }
    return wifi;
}

std::optional<QUrl> wifiSettingsLink(const QString& name) {
    return parsedUrl(QStringLiteral("prefs:root=WIFI&SSID=") + queryEncoded(name));
}

Contact parseVCard(const QString& text) {
    Contact contact;
    qsizetype start = 0;
    // Runs one step past the end so that the end of the text closes the last line as a break
    // would. The bounds test must come first, as text[i] is not valid at that step.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        if (i > start)
            readLine(text.mid(start, i - start), contact);
        start = i + 1;
    }
    return contact;
}

// The whole text becomes the number, not only the digits that made classify() choose this kind.
Contact phoneContact(const QString& text) {
    Contact contact;
    contact.givenName = QStringLiteral("Contact");
    contact.phoneNumbers << Contact::Phone{Contact::Label::Main, text};
    return contact;
}

Message parseMessage(const QString& text) {
    const QString prefix = text.startsWith(QLatin1String("SMSTO:")) ? QStringLiteral("SMSTO:")
                                                                    : QStringLiteral("SMS:");
    QString rest = text;
    rest.remove(prefix);
    const QStringList pieces = rest.split(QLatin1Char(':'));
    Message message;
    // value() answers an empty string for a missing piece, so SMS:5550100 gives the number and an
    // empty body.
    message.number = pieces.value(0);
    message.body = pieces.value(1);
    return message;
}

// Only the body is encoded. 5550100 with "On my way" gives sms:5550100&body=On%20my%20way, but a
// number holding a space gives nullopt, which the caller must handle.
std::optional<QUrl> messageLink(const Message& message) {
    return parsedUrl(QStringLiteral("sms:") + message.number + QStringLiteral("&body=") +
                     queryEncoded(message.body));
}

} // namespace ScannedContent
