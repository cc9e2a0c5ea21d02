#pragma once

#include <QString>

class QLabel;
class QWidget;

// Every label of the app is made here, so one place decides how its text is read: as
// written (Qt::PlainText). Labels show scanned codes, file names, advertisement answers,
// remote values and typed names; read as markup, such a text could load any local file as a
// picture or push the rest of a screen out of sight.
QLabel* newLabel(QWidget* parent = nullptr);
QLabel* newLabel(const QString& text, QWidget* parent = nullptr);

// A label whose text is the app's own markup (bold words in a fixed sentence). Never give it
// text from outside.
QLabel* newMarkupLabel(const QString& markup, QWidget* parent = nullptr);
