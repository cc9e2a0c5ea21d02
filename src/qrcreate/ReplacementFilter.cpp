/*
 * Judges a change to a line edit by the text it puts in, not by the whole new text. The
 * constructor keeps accepted_ equal to the field's latest text, and validate hands the predicate
 * the difference from it.
 */
#include "qrcreate/ReplacementFilter.h"

#include <QLineEdit>
#include <algorithm>

ReplacementFilter::ReplacementFilter(QLineEdit* field, Predicate accepts)
    : QValidator(field), accepts_(std::move(accepts)), accepted_(field->text()) {
    field->setValidator(this);
    // Text set by the program is not validated; it is the new base all the same.
    connect(field, &QLineEdit::textChanged, this,
            [this](const QString& text) { accepted_ = text; });
}

QString ReplacementFilter::replacement(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    if (head > 0 && after[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = 0;
    // The shared end stops short of the shared beginning, so no character counts twice: "11" to
    // "111" has head 2, tail 0 and gives "1".
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (tail > 0 && after[after.size() - tail].isLowSurrogate())
        --tail;
    return after.mid(head, after.size() - head - tail);
}

QValidator::State ReplacementFilter::validate(QString& input, int&) const {
    if (!accepts_ || accepts_(replacement(accepted_, input)))
        return Acceptable;
    return Invalid;
}
