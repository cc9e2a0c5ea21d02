#pragma once

#include "Screen.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class LinkOpener;

// A new contact, as the phone's contacts framework holds one.
struct Contact {
    enum class Label { Main, Mobile, Home, Work, HomePage };
    // Compared inside each struct: clang defines Contact's comparison before it would
    // see comparisons declared after it.
    struct Phone {
        Label label;
        QString number;
        bool operator==(const Phone&) const = default;
    };
    struct Text {
        Label label;
        QString value;
        bool operator==(const Text&) const = default;
    };
    struct Address {
        Label label;
        QString street, city, state, postalCode, country;
        bool operator==(const Address&) const = default;
    };
    QString givenName, familyName, middleName, namePrefix, nameSuffix;
    QString organizationName, jobTitle, note;
    QList<Phone> phoneNumbers;
    QList<Text> emailAddresses;
    QList<Address> postalAddresses;
    QList<Text> urlAddresses;

    bool operator==(const Contact&) const = default;
};

namespace ContactCard {
// The contact as a vCard 3.0 (RFC 2426): CRLF line ends, text values escaped,
// long lines folded at 75 octets.
QByteArray vCard(const Contact& contact);
// The contacts folder under the user's data, where saved cards go.
QString contactsFolder();
// A file name for the card from the contact's name ("Contact.vcf" without one),
// numbered when taken; never leaves the folder.
QString freeFileName(const Contact& contact, const QString& folder);
} // namespace ContactCard

// The new-contact form: every field of the contact, editable, with Cancel and Save.
// Save writes the card into the contacts folder and offers to open it with the
// desktop's contacts application. `didComplete` runs once, after Save or Cancel.
class NewContactForm : public Screen {
    Q_OBJECT
public:
    explicit NewContactForm(Contact contact, LinkOpener* opener = nullptr);

    Contact contact() const; // as the fields now say
    QString savedPath() const { return savedPath_; }
    std::function<void(NewContactForm* form, bool saved)> didComplete;

    void cancel();
    void save();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* addField(QVBoxLayout* column, const QString& label, const QString& value,
                        const QString& objectName);
    void finish(bool saved);

    Contact original_;
    LinkOpener* opener_;
    QString savedPath_;
    bool finished_ = false;
    QLineEdit *given_, *family_, *middle_, *prefix_, *suffix_, *organization_, *jobTitle_;
    QPlainTextEdit* note_;
    QList<QLineEdit*> phones_, emails_, urls_;
    QList<QList<QLineEdit*>> addresses_;
};
