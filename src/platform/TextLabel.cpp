/*
 * Creates labels with an explicit text format, because QLabel's default, Qt::AutoText, guesses
 * from the content whether a text is markup.
 */
#include "TextLabel.h"

#include <QLabel>

QLabel* newLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* newLabel(const QString& text, QWidget* parent) {
    QLabel* label = newLabel(parent);
    label->setText(text);
    return label;
}

QLabel* newMarkupLabel(const QString& markup, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(markup);
    return label;
}
