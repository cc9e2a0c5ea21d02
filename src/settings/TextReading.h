#pragma once

#include <QString>
#include <QStringList>

// The reading of text in saved documents as the person chose it in settings.
namespace TextReading {

// Whether saved documents get a text layer (on until switched off).
bool searchable();
// The languages chosen ("eng+deu"), English when none are; installed or not.
QString languages();
// The languages to read in when documents are made searchable, empty when they are not.
QString languagesWhenSearchable();
// Stores the chosen languages, English first; nothing chosen stores English.
void setLanguages(const QStringList& codes);

} // namespace TextReading
