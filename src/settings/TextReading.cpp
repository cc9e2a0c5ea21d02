/*
 * Reads and stores the text-layer preferences, supplying defaults where nothing is set. Languages
 * travel as one string of codes joined by "+"; languagesWhenSearchable folds the on/off switch
 * into that string, with empty meaning off.
 */
#include "TextReading.h"

#include "RemoteSettings.h"
#include "platform/Preferences.h"
#include "platform/TextRecognizer.h"

namespace TextReading {

bool searchable() {
    // The key's presence is tested first, so an unset preference counts as on.
    const Preferences& preferences = Preferences::standard();
    return !preferences.contains(PreferenceKeys::searchableDocuments) ||
           preferences.boolValue(PreferenceKeys::searchableDocuments);
}

QString languages() {
    const QString chosen =
        Preferences::standard().textValue(PreferenceKeys::textLanguages).value_or(QString());
    return chosen.isEmpty() ? TextRecognizer::kDefaultLanguages : chosen;
}

QString languagesWhenSearchable() {
    return searchable() ? languages() : QString();
}

void setLanguages(const QStringList& codes) {
    QStringList ordered;
    // English leads, as most documents hold some; the rest keep the order given.
    if (codes.contains(TextRecognizer::kDefaultLanguages))
        ordered << TextRecognizer::kDefaultLanguages;
    // Skips codes already taken, so "deu", "eng", "deu" is stored as "eng+deu".
    for (const QString& code : codes)
        if (!ordered.contains(code))
            ordered << code;
    Preferences::standard().setText(PreferenceKeys::textLanguages,
                                    ordered.isEmpty() ? TextRecognizer::kDefaultLanguages
                                                      : ordered.join(QLatin1Char('+')));
}

} // namespace TextReading
