#pragma once

#include <QPointer>
#include <QString>
#include <QValidator>
#include <functional>

class QLineEdit;

// Asks, for every edit of a line edit, whether the text that replaces the edited range may
// go in; a refused edit leaves the field as it was, so a paste is taken or refused whole.
// The line edit applies and undoes edits itself, which covers typing, pasting, dropping
// and input methods alike.
class ReplacementFilter : public QValidator {
    Q_OBJECT
public:
    using Predicate = std::function<bool(const QString& replacement)>;

    // Installs itself on `field`.
    ReplacementFilter(QLineEdit* field, Predicate accepts);

    State validate(QString& input, int& position) const override;

    // The text that replaced part of `before` to give `after`: what lies between their
    // common beginning and common end, never splitting a surrogate pair.
    static QString replacement(const QString& before, const QString& after);

private:
    Predicate accepts_;
    QString accepted_;
};
