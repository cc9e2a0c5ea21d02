#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <functional>
#include <optional>

// Text recognition with Tesseract, linked as a library. Every thread that recognises keeps its
// own engine for its languages, so pages run side by side on all cores without locks.
namespace TextRecognizer {

// One recognised word. `box` is in the straightened picture (see PageText::toPicture).
struct Word {
    QString text;
    QRectF box;
    int line = 0; // words of one line share the number, in reading order
};

// What a page says, in reading order.
struct PageText {
    QSize pictureSize;    // the picture that was read, in pixels
    double angle = 0;     // degrees the text was turned by (counter-clockwise positive)
    QTransform toPicture; // from the straightened picture to the picture that was read
    QList<Word> words;

    bool isEmpty() const { return words.isEmpty(); }
    // The words as text: one line per line, words apart by a space.
    QString text() const;
};

// Languages as Tesseract names them, joined by '+': "eng", "eng+deu". English when the
// setting holds nothing.
inline const QString kDefaultLanguages = QStringLiteral("eng");

// What stands against reading `languages`: a malformed name, or a language whose data is not
// installed ("no recognition data for German (deu): install the package tesseract-ocr-deu").
// Empty when every language can be read.
QString languageProblem(const QString& languages);

// The languages whose data is installed ("eng", "deu"), English first and the rest by name;
// Tesseract's script and orientation data ("osd") is no language and is left out.
QStringList installedLanguages();

// A language's name in English ("deu" -> "German"); the code itself when it is not known.
QString displayName(const QString& language);

// The Debian package that brings `language`'s data: "deu" -> "tesseract-ocr-deu".
QString packageFor(const QString& language);

// The angle (degrees, within ±6) the text lines of `picture` lean by, measured on their rows
// of ink; 0 for a page without enough text to say.
double measureTilt(const QImage& picture);

// Reads `picture` (straightened first when its lines lean) with an engine of this thread.
// None with `problem` set when the languages cannot be loaded; a picture without text gives
// an empty page.
std::optional<PageText> recognize(const QImage& picture, const QString& languages,
                                  QString* problem = nullptr);

} // namespace TextRecognizer

namespace TextRecognizer {

// Pages 0..count-1 read side by side on the global pool, each thread with its own engine.
// `pictureOf(i)` gives page i's picture (called on the worker, so only a few pictures live at
// once); a null picture is not read and gives none. `pageDone` is called once a page is read,
// on the worker. Empty with `problem` set when the languages cannot be read.
std::optional<QList<std::optional<PageText>>>
recognizePages(int count, const std::function<QImage(int)>& pictureOf, const QString& languages,
               const std::function<void()>& pageDone = {}, QString* problem = nullptr);

} // namespace TextRecognizer
