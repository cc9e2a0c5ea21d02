#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// The record a template file decodes into. Every field is optional: a key that is
// missing or null leaves it absent. Records are plain values, decoded whole and
// never written back; many fields are carried only because shipped files hold them
// and a key of the wrong type must still fail the file.

struct Frame {
    std::optional<QString> picName;
    std::optional<QString> cover;
    // The rectangle that receives the code, as fractions of the frame picture:
    // edges measured from its left and top (positions, not margins).
    std::optional<double> frameLeft;
    std::optional<double> frameTop;
    std::optional<double> frameRight;
    std::optional<double> frameBottom;
    std::optional<double> textLeft;
    std::optional<double> textTop;
    std::optional<double> textRight;
    std::optional<double> textBottom;

    bool operator==(const Frame&) const = default;
};

struct VCard {
    std::optional<bool> isVcard;
    std::optional<QString> namePic;
    std::optional<QString> telPic;
    std::optional<QString> companyPic;
    std::optional<QString> emailPic;
    std::optional<QString> addressPic;
    std::optional<double> headLeft;
    std::optional<double> headTop;
    std::optional<double> headRight;
    std::optional<double> headBottom;
    std::optional<double> secondLeft;
    std::optional<double> secondTop;
    std::optional<double> secondRight;
    std::optional<double> secondBottom;
    std::optional<double> contentLeft;
    std::optional<double> contentTop;
    std::optional<double> contentRight;
    std::optional<double> contentBottom;
    std::optional<double> lineSpace;
    std::optional<double> imgSize;
    std::optional<double> contentSize;
    std::optional<bool> isHeadCenter;
    std::optional<bool> isHeadBold;
    std::optional<bool> isCompanyHead;
    std::optional<bool> isCompanySecond;
    std::optional<QString> imgColor; // read from the key "ImgColor"
    std::optional<QString> textColor;

    bool operator==(const VCard&) const = default;
};

struct Logo {
    std::optional<QString> picName;

    bool operator==(const Logo&) const = default;
};

struct Text {
    std::optional<QString> text;
    std::optional<QString> textColor;

    bool operator==(const Text&) const = default;
};

struct Foreground {
    std::optional<QString> startColor;
    std::optional<QString> endColor;
    std::optional<qint64> type;
    std::optional<qint64> angle;
    std::optional<QString> picName;

    bool operator==(const Foreground&) const = default;
};

struct Background {
    std::optional<QString> color;
    std::optional<QString> picName;

    bool operator==(const Background&) const = default;
};

struct CodeEye {
    std::optional<QString> innerColor;
    std::optional<QString> innerPicName;
    std::optional<QString> outerColor;
    std::optional<QString> outerPicName;
    std::optional<QString> picName;
    std::optional<bool> mirror;
    std::optional<QString> innerColorR;
    std::optional<QString> outerColorR;
    std::optional<QString> innerColorB;
    std::optional<QString> outerColorB;

    bool operator==(const CodeEye&) const = default;
};

struct MatrixElement {
    std::optional<qint64> type;
    std::optional<qint64> arrayX;
    std::optional<qint64> arrayY;
    std::optional<QString> codeTarget;
    std::optional<QString> picName;

    bool operator==(const MatrixElement&) const = default;
};

struct CodePoint {
    std::optional<qint64> type;
    std::optional<std::vector<MatrixElement>> matrix;

    bool operator==(const CodePoint&) const = default;
};

struct Template {
    std::optional<qint64> id;
    std::optional<bool> foreChange;
    std::optional<bool> backChange;
    std::optional<bool> codeEyeChange;
    std::optional<bool> codePointChange;
    std::optional<bool> textChange;
    std::optional<bool> logoChange;
    std::optional<QString> inputType;
    std::optional<Frame> frame;
    std::optional<VCard> vCard;
    std::optional<Logo> logo;
    std::optional<Text> text;
    std::optional<Foreground> foreground;
    std::optional<Background> background;
    std::optional<CodeEye> codeEye;
    std::optional<CodePoint> codePoint;

    bool operator==(const Template&) const = default;
};

// Decodes a template file strictly: a key of the wrong JSON type (including a
// fraction for an integer field) fails the whole file. On failure `error`, when
// given, receives a readable description naming the key path, for example
// "frame.frameLeft: expected a number, found a string".
std::optional<Template> decodeTemplate(const QByteArray& json, QString* error = nullptr);

// An animated template draws its code over a GIF: its background picture name
// ends in ".gif", whatever the case. An empty name is not animated.
bool isAnimated(const Template& t);

// The template list: {"id": [numbers...]}. None when the bytes hold no such list; broken
// JSON also sets `error` to the parser's description.
std::optional<std::vector<qint64>> parseTemplateIDs(const QByteArray& json,
                                                    QString* error = nullptr);
