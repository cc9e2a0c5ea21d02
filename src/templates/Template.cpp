/*
 * Turns JSON bytes into whole Template records or lists of template numbers, and yields nothing
 * when the input is malformed. decodeTemplate parses the text into a tree and then lets a Decoder
 * walk it: listFields hands over each key with its member, the member's type picks the decode
 * overload, and nested records and arrays recurse. The first mismatch is stored with its key path
 * and silences the callbacks that follow. parseTemplateIDs reads its list on its own, without the
 * Decoder, and is stricter about numbers. No state outlives a call.
 */
#include "Template.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Each record lists its JSON keys once, in declaration order; the decoder walks
// that list, so the first wrong key in file order of fields is the one reported.

template <class F> void listFields(F&& f, Frame& r) {
    // Key and member are paired by hand. Swapping two members of the same type, such as frameLeft
    // and frameRight, would still compile and silently decode wrongly, and a member left out of
    // the list would stay absent.
    f("picName", r.picName);
    f("cover", r.cover);
    f("frameLeft", r.frameLeft);
    f("frameTop", r.frameTop);
    f("frameRight", r.frameRight);
    f("frameBottom", r.frameBottom);
    f("textLeft", r.textLeft);
    f("textTop", r.textTop);
    f("textRight", r.textRight);
    f("textBottom", r.textBottom);
}

// The member's type decides what JSON is accepted: isVcard takes only true or false, while
// lineSpace takes 12 as well as 12.5.
template <class F> void listFields(F&& f, VCard& r) {
    f("isVcard", r.isVcard);
    f("namePic", r.namePic);
    f("telPic", r.telPic);
    f("companyPic", r.companyPic);
    f("emailPic", r.emailPic);
    f("addressPic", r.addressPic);
    f("headLeft", r.headLeft);
    f("headTop", r.headTop);
    f("headRight", r.headRight);
    f("headBottom", r.headBottom);
    f("secondLeft", r.secondLeft);
    f("secondTop", r.secondTop);
    f("secondRight", r.secondRight);
    f("secondBottom", r.secondBottom);
    f("contentLeft", r.contentLeft);
    f("contentTop", r.contentTop);
    f("contentRight", r.contentRight);
    f("contentBottom", r.contentBottom);
    f("lineSpace", r.lineSpace);
    f("imgSize", r.imgSize);
    f("contentSize", r.contentSize);
    f("isHeadCenter", r.isHeadCenter);
    f("isHeadBold", r.isHeadBold);
    f("isCompanyHead", r.isCompanyHead);
    f("isCompanySecond", r.isCompanySecond);
    f("ImgColor", r.imgColor); // the shipped files spell this one key with a capital
    f("textColor", r.textColor);
}

template <class F> void listFields(F&& f, Logo& r) {
    f("picName", r.picName);
}

template <class F> void listFields(F&& f, Text& r) {
    f("text", r.text);
    f("textColor", r.textColor);
}

// type and angle are integer fields, so an angle of 45 or 45.0 decodes, but 45.5 fails the whole
// template.
template <class F> void listFields(F&& f, Foreground& r) {
    f("startColor", r.startColor);
    f("endColor", r.endColor);
    f("type", r.type);
    f("angle", r.angle);
    f("picName", r.picName);
}

template <class F> void listFields(F&& f, Background& r) {
    f("color", r.color);
    f("picName", r.picName);
}

template <class F> void listFields(F&& f, CodeEye& r) {
    f("innerColor", r.innerColor);
    f("innerPicName", r.innerPicName);
    f("outerColor", r.outerColor);
    f("outerPicName", r.outerPicName);
    f("picName", r.picName);
    f("mirror", r.mirror);
    f("innerColorR", r.innerColorR);
    f("outerColorR", r.outerColorR);
    f("innerColorB", r.innerColorB);
    f("outerColorB", r.outerColorB);
}

template <class F> void listFields(F&& f, MatrixElement& r) {
    f("type", r.type);
    f("arrayX", r.arrayX);
    f("arrayY", r.arrayY);
    f("codeTarget", r.codeTarget);
    f("picName", r.picName);
}

// The matrix goes through the vector overload, which decodes each element as a record of its own;
// a bad key there is reported as, say, codePoint.matrix[2].arrayX.
template <class F> void listFields(F&& f, CodePoint& r) {
    f("type", r.type);
    f("matrix", r.matrix);
}

// The order here, not the order in the JSON text, decides which error is reported: with both
// foreChange and frame.textTop wrong, foreChange is named, because frame is visited later.
template <class F> void listFields(F&& f, Template& r) {
    f("id", r.id);
    f("foreChange", r.foreChange);
    f("backChange", r.backChange);
    f("codeEyeChange", r.codeEyeChange);
    f("codePointChange", r.codePointChange);
    f("textChange", r.textChange);
    f("logoChange", r.logoChange);
    f("inputType", r.inputType);
    f("frame", r.frame);
    f("vCard", r.vCard);
    f("logo", r.logo);
    f("text", r.text);
    f("foreground", r.foreground);
    f("background", r.background);
    f("codeEye", r.codeEye);
    f("codePoint", r.codePoint);
}

// Words for the "found" half of a mismatch message. Signed and unsigned integers share one
// wording, since the difference is only how the parser stores them.
QString found(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("an integer");
    case Json::value_t::number_float:
        return QStringLiteral("a number");
    case Json::value_t::string:
        return QStringLiteral("a string");
    case Json::value_t::array:
        return QStringLiteral("an array");
    case Json::value_t::object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("an unknown value");
    }
}

// Walks a JSON value into a record; stops at the first mismatch and keeps its
// description.
class Decoder {
public:
    // Empty means no failure so far. It doubles as the stop flag of the record walk and is not
    // cleared, so each document needs a fresh Decoder.
    QString error;

    bool decode(const Json& v, const QString& path, qint64& out) {
        // The library counts unsigned values as integers too, and stores non-negative literals as
        // unsigned. This branch therefore takes just the signed ones, which always fit.
        if (v.is_number_integer() && !v.is_number_unsigned()) {
            out = v.get<std::int64_t>();
            return true;
        }
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            // Without this check 9223372036854775808, one past the signed maximum, would wrap to a
            // negative number.
            if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return fail(path,
                            QStringLiteral("expected an integer, found an integer too large"));
            out = std::int64_t(u);
            return true;
        }
        if (v.is_number_float()) {
            // A real with nothing after the point (1.0, 1e3) is still a whole number.
            const double d = v.get<double>();
            if (d != std::trunc(d))
                return fail(path,
                            QStringLiteral("expected an integer, found a number with a fraction"));
            // The upper bound is exclusive because 2^63 itself does not fit, and converting an
            // out-of-range real is undefined. Integer literals too long for 64 bits also arrive
            // here as reals, so 99999999999999999999 is refused as too large.
            if (d < -9223372036854775808.0 || d >= 9223372036854775808.0)
                return fail(path, QStringLiteral("expected an integer, found a number too large"));
            out = std::int64_t(d);
            return true;
        }
        return mismatch(path, "an integer", v);
    }

    bool decode(const Json& v, const QString& path, double& out) {
        if (!v.is_number())
            return mismatch(path, "a number", v);
        out = v.get<double>(); // the parser already refuses reals beyond double range
        return true;
    }

    bool decode(const Json& v, const QString& path, bool& out) {
        if (!v.is_boolean())
            return mismatch(path, "a boolean", v);
        out = v.get<bool>();
        return true;
    }

    bool decode(const Json& v, const QString& path, QString& out) {
        if (!v.is_string())
            return mismatch(path, "a string", v);
        out = QString::fromStdString(v.get_ref<const std::string&>());
        return true;
    }

    // Any bad element fails the whole array. A null element is a mismatch as well, since null
    // counts as absent only for the keys of a record.
    template <class T> bool decode(const Json& v, const QString& path, std::vector<T>& out) {
        if (!v.is_array())
            return mismatch(path, "an array", v);
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            T element{};
            if (!decode(v[i], path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'),
                        element))
                return false;
            out.push_back(std::move(element));
        }
        return true;
    }

    // Looks up just the listed keys, so unknown keys in the JSON are ignored, and an empty object
    // gives a record with every field absent.
    template <class Record> bool decode(const Json& v, const QString& path, Record& out) {
        if (!v.is_object())
            return mismatch(path, "an object", v);
        listFields(
            [&](const char* key, auto& field) {
                // listFields cannot be left early, so after a failure the remaining callbacks do
                // nothing. This keeps the first error from being overwritten.
                if (!error.isEmpty())
                    return;
                const auto it = v.find(key);
                if (it == v.end() || it->is_null())
                    return;
                const QString keyPath = path.isEmpty()
                                            ? QString::fromLatin1(key)
                                            : path + QLatin1Char('.') + QLatin1String(key);
                // Decodes into a temporary of the optional's inner type, which requires every
                // listed member to be a std::optional. The field is set only after success, so a
                // half-read nested record never reaches it.
                typename std::remove_reference_t<decltype(field)>::value_type value{};
                if (decode(*it, keyPath, value))
                    field = std::move(value);
            },
            out);
        return error.isEmpty();
    }

private:
    bool mismatch(const QString& path, const char* expected, const Json& v) {
        return fail(path, QStringLiteral("expected ") + QLatin1String(expected) +
                              QStringLiteral(", found ") + found(v));
    }
    // Returns false so that callers can return it directly. The path is empty only for the
    // document itself: a bare array gives "top level: expected an object, found an array".
    bool fail(const QString& path, const QString& what) {
        error = (path.isEmpty() ? QStringLiteral("top level") : path) + QStringLiteral(": ") + what;
        return false;
    }
};

} // namespace

std::optional<Template> decodeTemplate(const QByteArray& bytes, QString* error) {
    Json document;
    // Catching the library's base exception also covers reals beyond double range, such as 1e999,
    // which are reported as out of range rather than as a syntax error.
    try {
        document = Json::parse(bytes.cbegin(), bytes.cend());
    } catch (const Json::exception& e) {
        if (error) {
            // Drop the library's "[json.exception.parse_error.101] " tag.
            QString what = QString::fromUtf8(e.what());
            const int tagEnd = what.indexOf(QStringLiteral("] "));
            if (what.startsWith(QLatin1Char('[')) && tagEnd > 0)
                what = what.mid(tagEnd + 2);
            *error = QStringLiteral("the data is not valid JSON: ") + what;
        }
        return std::nullopt;
    }
    Decoder decoder;
    Template result;
    // The type checks happen here, outside the try block, because each decode tests a value's type
    // before reading it.
    if (!decoder.decode(document, QString(), result)) {
        if (error)
            *error = decoder.error;
        return std::nullopt;
    }
    return result;
}

// Judged by the name alone, without opening the picture; a template with no background or no
// picture name is still.
bool isAnimated(const Template& t) {
    if (!t.background || !t.background->picName)
        return false;
    return t.background->picName->toLower().endsWith(QLatin1String(".gif"));
}

// The result keeps the order and any duplicates of the list, and an empty list gives an empty
// vector rather than none. A wrong shape returns none without touching `error`, so callers must
// test the result itself.
std::optional<std::vector<qint64>> parseTemplateIDs(const QByteArray& json, QString* error) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(json.cbegin(), json.cend());
    } catch (const nlohmann::json::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag.
        QString what = QString::fromUtf8(e.what());
        const qsizetype tagEnd = what.indexOf(QStringLiteral("] "));
        if (what.startsWith(QLatin1Char('[')) && tagEnd > 0)
            what = what.mid(tagEnd + 2);
        if (error)
            *error = what;
        return std::nullopt;
    }
    if (!root.is_object())
        return std::nullopt;
    const auto list = root.find("id");
    if (list == root.end() || !list->is_array())
        return std::nullopt;
    std::vector<qint64> numbers;
    numbers.reserve(list->size());
    for (const auto& entry : *list) {
        // One unusable entry discards the whole list. Unlike the Decoder, this accepts no reals,
        // so 5.0 is refused here, as is an integer above the signed 64-bit maximum.
        if (entry.is_number_integer() && !entry.is_number_unsigned())
            numbers.push_back(entry.get<qint64>());
        else if (entry.is_number_unsigned() &&
                 entry.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
            numbers.push_back(qint64(entry.get<std::uint64_t>()));
        else
            return std::nullopt;
    }
    return numbers;
}
