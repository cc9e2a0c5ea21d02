/*
 * Checks contact cards in both directions: ScannedContent::parseVCard reading card text into a
 * Contact, and ContactCard writing a Contact out as card bytes and choosing a file name for it.
 * Expected contacts for reading are built by hand rather than by the writer, so a mistake shared
 * by both sides cannot hide. The two sides differ on purpose in these tests: the reader takes
 * values literally, while the writer must escape and fold them. The naming tests need a real
 * folder, because a free name depends on which files already exist there.
 */
#include "platform/ContactForm.h"
#include "scanning/ScannedContent.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using L = Contact::Label;

// Family comes before given, as in the N property, so named("Doe", "John") matches "N:Doe;John".
// Parts left out stay empty.
Contact named(QString family, QString given, QString middle = {}, QString prefix = {},
              QString suffix = {}) {
    Contact c;
    c.familyName = family;
    c.givenName = given;
    c.middleName = middle;
    c.namePrefix = prefix;
    c.nameSuffix = suffix;
    return c;
}

} // namespace

TEST(VCardReading, LinesAndLabels) {
    struct Case {
        const char* name;
        QString text;
        Contact expected;
    };
    // Numbers keep the order of their lines. CELL and MOBILE both give Mobile, but the sixth
    // line's lower-case "cell" matches nothing and falls back to Main.
    Contact withLabels;
    withLabels.phoneNumbers = {{L::Main, "1"}, {L::Mobile, "2"}, {L::Mobile, "3"},
                               {L::Work, "4"}, {L::Home, "5"},   {L::Main, "6"}};
    // An e-mail without a label counts as Work, unlike a phone number, which falls back to Main.
    Contact emails;
    emails.emailAddresses = {{L::Home, "h@x"}, {L::Work, "w@x"}, {L::Work, "plain@x"}};
    Contact urls;
    urls.urlAddresses = {
        {L::Work, "https://w"}, {L::Home, "https://h"}, {L::HomePage, "https://p"}};
    // The street joins two pieces in swapped order: "Suite 5" stands before "1 Main St" in the
    // card but goes on the second line here.
    Contact work;
    work.postalAddresses = {{L::Work, "1 Main St\nSuite 5", "Springfield", "IL", "62701", "USA"}};
    // Without a label an address is Home. " City " keeps its spaces, although the pieces of N are
    // trimmed, and the eighth piece, "more", is dropped.
    Contact homeAddress;
    homeAddress.postalAddresses = {{L::Home, "Elm 2", " City ", "", "", "NL"}};
    Contact fnFirst = named("Doe", "John");
    // With no N line the whole FN text goes into the given name; it is not split at the space.
    Contact fnOnly;
    fnOnly.givenName = "Johnny D";
    // Backslashes and quoted-printable text come through undecoded, and only the first colon ends
    // the key, so "Boss: of all" keeps its own.
    Contact literal;
    literal.organizationName = "Acme; Inc\\, Ltd";
    literal.jobTitle = "Boss: of all";
    literal.note = "=C3=A9t=C3=A9";
    Contact later = named("B", "b");
    later.note = "second";
    // "::TEL::5" loses its leading colons, then the key TEL ends at the next one, which leaves
    // ":5" as the value. "TEL:" has no value and adds no number.
    Contact colons;
    colons.phoneNumbers = {{L::Main, ":5"}};
    colons.note = "x";
    const Case cases[] = {
        {"N with empty pieces", "BEGIN:VCARD\nN:Doe;John;;;\nEND:VCARD", named("Doe", "John")},
        {"N pieces are trimmed", "N: Doe ;\tJohn ; Q ; Dr ; Jr ;extra",
         named("Doe", "John", "Q", "Dr", "Jr")},
        {"N with one piece sets nothing", "N:Ana López", Contact()},
        {"FN before N yields to N", "FN:Johnny D\nN:Doe;John", fnFirst},
        {"FN after N changes nothing", "N:Doe;John\nFN:Johnny D", fnFirst},
        {"FN alone", "FN:Johnny D", fnOnly},
        {"TEL labels test words with case",
         "TEL:1\nTEL;TYPE=CELL:2\nTEL;MOBILE:3\nTEL;TYPE=WORK:4\nTEL;TYPE=HOME:5\nTEL;TYPE=cell:6",
         withLabels},
        {"EMAIL labels", "EMAIL;TYPE=HOME:h@x\nEMAIL;TYPE=WORK:w@x\nEMAIL:plain@x", emails},
        {"URL labels", "URL;TYPE=WORK:https://w\nURL;HOME:https://h\nURL:https://p", urls},
        {"ADR with seven pieces", "ADR;TYPE=WORK:;Suite 5;1 Main St;Springfield;IL;62701;USA",
         work},
        {"ADR pieces untrimmed, empty street parts left out", "ADR:;;Elm 2; City ;;;NL;more",
         homeAddress},
        {"ADR with six pieces is ignored", "ADR:;;Elm 2;City;;NL", Contact()},
        {"grouped properties are ignored", "item1.TEL:123\nitem1.EMAIL:a@b", Contact()},
        {"values are literal",
         "ORG:Acme; Inc\\, Ltd\nTITLE:Boss: of all\nNOTE;ENCODING=QUOTED-PRINTABLE:=C3=A9t=C3=A9",
         literal},
        {"later single values overwrite", "N:A;a\nNOTE:first\nN:B;b\nNOTE:second", later},
        {"CRLF, blank and keyless lines are skipped",
         "\r\n\r\n;:1\n:\nTEL:\n::TEL::5\r\nNOTE:x\r\n", colons},
        {"property names in any case", "n:Doe;John", named("Doe", "John")},
        {"folded lines are read on their own", "NOTE:first part\n second:part",
         [] {
             // The second line starts with a space but is not joined to the note: it is read as a
             // property of its own, which matches nothing.
             Contact c;
             c.note = "first part";
             return c;
         }()},
        {"unicode line separators split lines", QString("N:Doe;John") + QChar(0x2028) + "TEL:9",
         [] {
             // U+2028 ends the line like a newline, so "TEL:9" does not become part of the given
             // name.
             Contact c = named("Doe", "John");
             c.phoneNumbers = {{L::Main, "9"}};
             return c;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Contact got = ScannedContent::parseVCard(c.text);
        // The name fields are compared one by one so that a failure prints both values; the whole
        // comparison below only reports false.
        EXPECT_EQ(got.givenName, c.expected.givenName);
        EXPECT_EQ(got.familyName, c.expected.familyName);
        EXPECT_EQ(got.middleName, c.expected.middleName);
        EXPECT_EQ(got.namePrefix, c.expected.namePrefix);
        EXPECT_EQ(got.nameSuffix, c.expected.nameSuffix);
        EXPECT_TRUE(got == c.expected);
    }
}

TEST(VCardWriting, EscapesFoldsAndReadsBackInAStandardReader) {
    Contact c = named("O'Neil, Jr", "Zoë;Ann");
    // Newline, backslash and comma each need their own escape; the semicolon is covered by the
    // given name above.
    c.note = "line one\nline two\\ and a comma, here";
    c.phoneNumbers = {{L::Mobile, "+49 170 1234567"}, {L::Main, "555"}};
    c.emailAddresses = {{L::Home, "zoe@example.com"}};
    c.postalAddresses = {{L::Work, "1 Main St\nSuite 5", "Springfield", "IL", "62701", "USA"}};
    c.urlAddresses = {{L::HomePage, "https://example.com/a,b"}};
    c.organizationName = QString(60, QChar(0x00E9)); // 120 bytes of UTF-8: must fold
    const QByteArray card = ContactCard::vCard(c);
    const QList<QByteArray> lines = card.split('\n');
    EXPECT_TRUE(card.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\n"));
    EXPECT_TRUE(card.endsWith("END:VCARD\r\n"));
    // Only characters inside a value are escaped. The separators stay bare, and the empty middle
    // name, prefix and suffix still get theirs, which makes five pieces.
    EXPECT_TRUE(card.contains("N:O'Neil\\, Jr;Zoë\\;Ann;;;\r\n"));
    EXPECT_TRUE(card.contains("FN:Zoë\\;Ann O'Neil\\, Jr\r\n"));
    EXPECT_TRUE(card.contains("NOTE:line one\\nline two\\\\ and a comma\\, here\r\n"));
    EXPECT_TRUE(card.contains("TEL;TYPE=CELL:+49 170 1234567\r\n"));
    // Both street lines go into the third piece, joined by an escaped newline, and the first two
    // pieces stay empty.
    EXPECT_TRUE(card.contains("ADR;TYPE=WORK:;;1 Main St\\nSuite 5;Springfield;IL;62701;USA\r\n"));
    EXPECT_TRUE(card.contains("URL:https://example.com/a\\,b\r\n"));
    for (const QByteArray& line : lines) {
        EXPECT_LE(line.size(), 76) << line.constData(); // 75 octets and the CR
        // "ORG:" plus 35 two-byte letters is 74 bytes, so filling the line to 75 would cut the
        // next letter in half and decode as a replacement character.
        EXPECT_FALSE(QString::fromUtf8(line).contains(QChar::ReplacementCharacter))
            << "a fold split a character";
    }
    // Unfolded, the organisation is whole again.
    QByteArray unfolded = card;
    // A fold is CRLF plus one space; removing exactly that must restore the value with nothing
    // lost or added.
    unfolded.replace("\r\n ", "");
    EXPECT_TRUE(unfolded.contains(("ORG:" + c.organizationName + "\r\n").toUtf8()));
}

TEST(VCardWriting, FileNamesStayInTheFolderAndDoNotOverwrite) {
    QTemporaryDir dir;
    Contact c = named("../../etc", "passwd");
    const QString first = ContactCard::freeFileName(c, dir.path());
    EXPECT_FALSE(first.contains('/'));
    EXPECT_FALSE(first.startsWith('.'));
    // The temporary QFile creates the file and closes it at the end of the statement, so the name
    // is taken when the same contact asks again.
    QFile(dir.filePath(first)).open(QIODevice::WriteOnly);
    const QString second = ContactCard::freeFileName(c, dir.path());
    EXPECT_NE(first, second);
    EXPECT_EQ(ContactCard::freeFileName(Contact(), dir.path()), QStringLiteral("Contact.vcf"));
}

// Found by fuzzing: a card named "..... .x" was saved as the hidden file ".x.vcf", as the
// leading dots went before the space behind them did.
TEST(VCardWriting, FileNamesAreNeverHidden) {
    QFile scanned(QStringLiteral(VELUNOR_TEST_FIXTURES "/vcard_name_dots_space_dot.txt"));
    ASSERT_TRUE(scanned.open(QIODevice::ReadOnly));
    const Contact fromCard = ScannedContent::parseVCard(QString::fromUtf8(scanned.readAll()));
    // An empty expected name means only the general rules are checked: no leading dot, and a .vcf
    // ending.
    const struct {
        const char* name;
        Contact contact;
        QString expected;
    } cases[] = {
        {"the scanned card", fromCard, {}},
        {"dots, a space, a dot", named("... .hidden", ""), QStringLiteral("hidden.vcf")},
        {"spaces and dots in turn", named("x", " . . .y"), QStringLiteral("y x.vcf")},
        {"only dots and spaces", named(". . .", ""), QStringLiteral("Contact.vcf")},
        {"a dot inside stays", named("Doe", "J."), QStringLiteral("J. Doe.vcf")},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is written to the folder in this loop, so each name is free and comes back
        // without a change to avoid a clash.
        const QString file = ContactCard::freeFileName(c.contact, dir.path());
        EXPECT_FALSE(file.startsWith('.')) << qPrintable(file);
        EXPECT_TRUE(file.endsWith(QStringLiteral(".vcf")));
        if (!c.expected.isEmpty())
            EXPECT_EQ(file, c.expected);
    }
}
