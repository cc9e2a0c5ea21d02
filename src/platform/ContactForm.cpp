/*
 * Turns a contact into an editable form and saves the result as a vCard 3.0 file. The constructor
 * makes one field per value of the contact it was given, and contact() later reads them back by
 * the same indexes into a copy of that contact. save() takes this copy, picks an unused file name,
 * writes the bytes from vCard() and then either offers to open the file or finishes at once.
 * Cancelling and saving both end in finish(), which reports to didComplete a single time. The
 * helpers at the top hold the card's text rules: escaping, line folding and type names.
 */
#include "ContactForm.h"
#include "TextLabel.h"

#include "Alert.h"
#include "AtomicFile.h"
#include "LinkOpener.h"
#include "Locations.h"
#include "Navigator.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Escapes a value for a vCard text field, so "A;B" becomes "A\;B". The backslash must go first, or
// those added by the later steps would be doubled. "\r\n" goes before the single characters, so
// that one line break gives one "\n" and not two.
QString escaped(QString value) {
    value.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    value.replace(QLatin1String(","), QLatin1String("\\,"));
    value.replace(QLatin1String(";"), QLatin1String("\\;"));
    value.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    value.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return value;
}

// Folds a content line at 75 octets without splitting a UTF-8 sequence.
QByteArray folded(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    int start = 0;
    int limit = 75;
    while (bytes.size() - start > limit) {
        // 200 ASCII bytes come out as pieces of 75, 74 and 51. Bytes of the form 10xxxxxx continue
        // a UTF-8 character, so the cut moves back to where that character starts. That is at most
        // three bytes in the output of toUtf8(), so each round still moves forward.
        int cut = start + limit;
        while (cut > start && (uchar(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        out += bytes.mid(start, cut - start) + "\r\n ";
        start = cut;
        limit = 74; // the leading space of a continuation counts
    }
    return out + bytes.mid(start) + "\r\n";
}

// Labels other than mobile, home and work are written as a preferred voice number.
QString phoneType(Contact::Label label) {
    switch (label) {
    case Contact::Label::Mobile:
        return QStringLiteral("CELL");
    case Contact::Label::Home:
        return QStringLiteral("HOME,VOICE");
    case Contact::Label::Work:
        return QStringLiteral("WORK,VOICE");
    default:
        return QStringLiteral("VOICE,PREF");
    }
}

// Email, address and web entries know two places only: what is not work counts as home, a mobile
// or main label included.
QString placeType(Contact::Label label) {
    return label == Contact::Label::Work ? QStringLiteral("WORK") : QStringLiteral("HOME");
}

// Joins the name parts that are not blank in spoken order, so "Dr", "Ana" and an empty middle name
// give "Dr Ana" without a double space. Falls back to the company, and returns an empty string
// when that is blank too; both callers then put "Contact" in its place.
QString displayName(const Contact& c) {
    QStringList parts;
    for (const QString& p : {c.namePrefix, c.givenName, c.middleName, c.familyName, c.nameSuffix})
        if (!p.trimmed().isEmpty())
            parts << p.trimmed();
    if (!parts.isEmpty())
        return parts.join(QLatin1Char(' '));
    return c.organizationName.trimmed();
}

// Words for the form's captions only; the card gets its types from phoneType() and placeType().
const char* labelName(Contact::Label label) {
    switch (label) {
    case Contact::Label::Mobile:
        return "mobile";
    case Contact::Label::Home:
        return "home";
    case Contact::Label::Work:
        return "work";
    case Contact::Label::HomePage:
        return "homepage";
    default:
        return "main";
    }
}

} // namespace

namespace ContactCard {

// Returns the card as UTF-8 with CRLF line ends, since each line goes through folded(). Parts are
// escaped before they are joined with ";", so a semicolon typed by the user stays text while the
// joining ones separate fields. Empty name and address parts are kept, because a reader tells them
// apart by position.
QByteArray vCard(const Contact& c) {
    QByteArray out;
    auto line = [&](const QString& text) { out += folded(text); };
    line(QStringLiteral("BEGIN:VCARD"));
    line(QStringLiteral("VERSION:3.0"));
    line(QStringLiteral("N:") + QStringList{escaped(c.familyName), escaped(c.givenName),
                                            escaped(c.middleName), escaped(c.namePrefix),
                                            escaped(c.nameSuffix)}
                                    .join(QLatin1Char(';')));
    const QString name = displayName(c);
    // FN is required by vCard 3.0.
    line(QStringLiteral("FN:") + escaped(name.isEmpty() ? QStringLiteral("Contact") : name));
    if (!c.organizationName.isEmpty())
        line(QStringLiteral("ORG:") + escaped(c.organizationName));
    if (!c.jobTitle.isEmpty())
        line(QStringLiteral("TITLE:") + escaped(c.jobTitle));
    // The type is filled in before the number is appended, so a "%1" inside the number is not
    // taken for a placeholder.
    for (const auto& p : c.phoneNumbers)
        line(QStringLiteral("TEL;TYPE=%1:").arg(phoneType(p.label)) + escaped(p.number));
    for (const auto& e : c.emailAddresses)
        line(QStringLiteral("EMAIL;TYPE=INTERNET,%1:").arg(placeType(e.label)) + escaped(e.value));
    // The two semicolons after the colon leave the post office box and the extended address empty,
    // so the street lands in third place as vCard expects.
    for (const auto& a : c.postalAddresses)
        line(QStringLiteral("ADR;TYPE=%1:;;").arg(placeType(a.label)) +
             QStringList{escaped(a.street), escaped(a.city), escaped(a.state),
                         escaped(a.postalCode), escaped(a.country)}
                 .join(QLatin1Char(';')));
    for (const auto& u : c.urlAddresses)
        line((u.label == Contact::Label::HomePage
                  ? QStringLiteral("URL:")
                  : QStringLiteral("URL;TYPE=%1:").arg(placeType(u.label))) +
             escaped(u.value));
    if (!c.note.isEmpty())
        line(QStringLiteral("NOTE:") + escaped(c.note));
    line(QStringLiteral("END:VCARD"));
    return out;
}

QString contactsFolder() {
    return Locations::contactsFolder();
}

// Makes a file name from the display name: "A/B: C" becomes "A_B_ C.vcf". It only looks for a free
// name and creates nothing, so the caller must write to the same folder it passed here.
QString freeFileName(const Contact& contact, const QString& folder) {
    QString base = displayName(contact);
    // Only what is safe in a file name on every desktop: no separators, no dots first.
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString clean;
    for (const QChar ch : base)
        clean += (refused.contains(ch) || ch.unicode() < 0x20) ? QLatin1Char('_') : ch;
    // Dots and spaces go together: ".. .x" must not become the hidden ".x".
    while (!clean.isEmpty() && (clean.front() == QLatin1Char('.') || clean.front().isSpace()))
        clean.remove(0, 1);
    // Trimming comes after the cut, because cutting at 80 characters can leave a space at the end.
    clean = clean.left(80).trimmed();
    if (clean.isEmpty())
        clean = QStringLiteral("Contact");
    const QDir dir(folder);
    QString name = clean + QStringLiteral(".vcf");
    // If "Ana.vcf" exists, "Ana 2.vcf" is tried, then "Ana 3.vcf", until a name is free.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = QStringLiteral("%1 %2.vcf").arg(clean).arg(n);
    return name;
}

} // namespace ContactCard

NewContactForm::NewContactForm(Contact contact, LinkOpener* opener)
    : original_(std::move(contact)), opener_(opener) {
    setObjectName(QStringLiteral("NewContactForm"));
    setWindowTitle(QStringLiteral("New Contact"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 47, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 8);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    auto* title = newLabel(QStringLiteral("New Contact"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setAccessibleName(QStringLiteral("Save contact"));
    for (QPushButton* b : {cancel, saveButton}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { color: #0A7AFF; font-size: 17px; border: none; padding: 6px; }"));
    }
    // setStyleSheet() replaces the whole sheet, so the shared rules from the loop are repeated
    // here with the bold one after them.
    saveButton->setStyleSheet(saveButton->styleSheet() +
                              QStringLiteral("QPushButton { font-weight: bold; }"));
    bar->addWidget(cancel);
    bar->addWidget(title, 1);
    bar->addWidget(saveButton);
    outer->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("formBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(6);
    // The parameter was moved into original_, so the values must be read from there.
    const Contact& c = original_;
    prefix_ =
        addField(column, QStringLiteral("Prefix"), c.namePrefix, QStringLiteral("namePrefix"));
    given_ =
        addField(column, QStringLiteral("First name"), c.givenName, QStringLiteral("givenName"));
    middle_ =
        addField(column, QStringLiteral("Middle name"), c.middleName, QStringLiteral("middleName"));
    family_ =
        addField(column, QStringLiteral("Last name"), c.familyName, QStringLiteral("familyName"));
    suffix_ =
        addField(column, QStringLiteral("Suffix"), c.nameSuffix, QStringLiteral("nameSuffix"));
    organization_ = addField(column, QStringLiteral("Company"), c.organizationName,
                             QStringLiteral("organizationName"));
    jobTitle_ =
        addField(column, QStringLiteral("Job title"), c.jobTitle, QStringLiteral("jobTitle"));
    // One field is made per entry, in list order, blank entries included: contact() relies on
    // phones_[i] belonging to phoneNumbers[i]. The same holds for the emails, addresses and URLs
    // below.
    for (int i = 0; i < c.phoneNumbers.size(); ++i)
        phones_ << addField(
            column,
            QStringLiteral("Phone (%1)").arg(QLatin1String(labelName(c.phoneNumbers[i].label))),
            c.phoneNumbers[i].number, QStringLiteral("phone%1").arg(i));
    for (int i = 0; i < c.emailAddresses.size(); ++i)
        emails_ << addField(
            column,
            QStringLiteral("Email (%1)").arg(QLatin1String(labelName(c.emailAddresses[i].label))),
            c.emailAddresses[i].value, QStringLiteral("email%1").arg(i));
    for (int i = 0; i < c.postalAddresses.size(); ++i) {
        const auto& a = c.postalAddresses[i];
        const QString kind = QLatin1String(labelName(a.label));
        // The order street, city, state, postal code, country is fixed, as contact() reads these
        // fields by position 0 to 4.
        QList<QLineEdit*> fields;
        fields << addField(column, QStringLiteral("Street (%1)").arg(kind), a.street,
                           QStringLiteral("street%1").arg(i));
        fields << addField(column, QStringLiteral("City"), a.city, QStringLiteral("city%1").arg(i));
        fields << addField(column, QStringLiteral("State"), a.state,
                           QStringLiteral("state%1").arg(i));
        fields << addField(column, QStringLiteral("Postal code"), a.postalCode,
                           QStringLiteral("postalCode%1").arg(i));
        fields << addField(column, QStringLiteral("Country"), a.country,
                           QStringLiteral("country%1").arg(i));
        addresses_ << fields;
    }
    for (int i = 0; i < c.urlAddresses.size(); ++i)
        urls_ << addField(
            column,
            QStringLiteral("URL (%1)").arg(QLatin1String(labelName(c.urlAddresses[i].label))),
            c.urlAddresses[i].value, QStringLiteral("url%1").arg(i));
    auto* noteLabel = newLabel(QStringLiteral("Notes"), body);
    note_ = new QPlainTextEdit(c.note, body);
    note_->setObjectName(QStringLiteral("note"));
    note_->setAccessibleName(QStringLiteral("Notes"));
    note_->setFixedHeight(90);
    column->addWidget(noteLabel);
    column->addWidget(note_);
    column->addStretch(1);
    // Set on the body, so the small grey label style does not reach the title in the bar above.
    body->setStyleSheet(QStringLiteral(
        "QLabel { color: #6B6E80; font-size: 12px; } "
        "QLineEdit, QPlainTextEdit { background: white; color: #14151F; border: 1px solid #E0E1EA; "
        "border-radius: 8px; padding: 6px 8px; font-size: 15px; }"));
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    connect(cancel, &QPushButton::clicked, this, &NewContactForm::cancel);
    connect(saveButton, &QPushButton::clicked, this, &NewContactForm::save);
}

// Caption and field are children of the column's widget, which owns them; the returned pointer is
// only for reading the text later.
QLineEdit* NewContactForm::addField(QVBoxLayout* column, const QString& label, const QString& value,
                                    const QString& objectName) {
    auto* caption = newLabel(label, column->parentWidget());
    auto* field = new QLineEdit(value, column->parentWidget());
    field->setObjectName(objectName);
    field->setAccessibleName(label);
    column->addWidget(caption);
    column->addWidget(field);
    return field;
}

// Starts from a copy of the original, so labels and anything else without a field survive the
// edit. Indexing is in range because the field lists were built from original_, with one entry
// each.
Contact NewContactForm::contact() const {
    Contact c = original_;
    c.namePrefix = prefix_->text();
    c.givenName = given_->text();
    c.middleName = middle_->text();
    c.familyName = family_->text();
    c.nameSuffix = suffix_->text();
    c.organizationName = organization_->text();
    c.jobTitle = jobTitle_->text();
    c.note = note_->toPlainText();
    for (int i = 0; i < phones_.size(); ++i)
        c.phoneNumbers[i].number = phones_[i]->text();
    for (int i = 0; i < emails_.size(); ++i)
        c.emailAddresses[i].value = emails_[i]->text();
    for (int i = 0; i < urls_.size(); ++i)
        c.urlAddresses[i].value = urls_[i]->text();
    for (int i = 0; i < addresses_.size(); ++i) {
        auto& a = c.postalAddresses[i];
        a.street = addresses_[i][0]->text();
        a.city = addresses_[i][1]->text();
        a.state = addresses_[i][2]->text();
        a.postalCode = addresses_[i][3]->text();
        a.country = addresses_[i][4]->text();
    }
    return c;
}

void NewContactForm::cancel() {
    finish(false);
}

// The folder is made first, since the free name is looked up in it. An empty string from the write
// means success, and savedPath_ is set only after that.
void NewContactForm::save() {
    if (finished_)
        return;
    const Contact c = contact();
    const QString folder = Locations::ensure(ContactCard::contactsFolder());
    const QString path = QDir(folder).filePath(ContactCard::freeFileName(c, folder));
    const QString problem = AtomicFile::write(path, ContactCard::vCard(c));
    Navigator* nav = navigator();
    if (!problem.isEmpty()) {
        // The form stays, with what was typed, so nothing is lost.
        if (nav) {
            auto* alert = new AlertController(QStringLiteral("Error"), problem);
            alert->addAction(QStringLiteral("OK"));
            nav->presentAlert(alert);
        }
        return;
    }
    savedPath_ = path;
    // Without a navigator there is no way to ask, and without an opener nothing to offer, so the
    // form finishes directly.
    if (!nav || !opener_) {
        finish(true);
        return;
    }
    auto* alert = new AlertController(
        QStringLiteral("Contact Saved"),
        QStringLiteral("The contact card was saved as %1.").arg(QDir::toNativeSeparators(path)));
    // The alert's buttons run later, when the form may be gone, so they check a guarded pointer.
    // The file is opened before finish(), because the completion handler may dispose of the form.
    QPointer<NewContactForm> self(this);
    alert->addAction(QStringLiteral("Open in Contacts"), AlertController::ActionStyle::Default,
                     [self, path] {
                         if (!self)
                             return;
                         self->opener_->openFile(path);
                         self->finish(true);
                     });
    alert->addAction(QStringLiteral("Done"), AlertController::ActionStyle::Cancel, [self] {
        if (self)
            self->finish(true);
    });
    nav->presentAlert(alert);
}

// The flag is set before the callback, so a cancel() or save() called from inside the handler does
// nothing. The callback stays last, so no member is touched after the handler has run.
void NewContactForm::finish(bool saved) {
    if (finished_)
        return;
    finished_ = true;
    if (didComplete)
        didComplete(this, saved);
}

void NewContactForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF2, 0xF2, 0xF7));
}
