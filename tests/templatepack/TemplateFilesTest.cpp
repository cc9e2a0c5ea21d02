/*
 * Checks the generated template pack file by file: which numbers exist, whether the JSON fits the
 * format, whether named pictures can be found and loaded, and whether the frames leave a suitable
 * place for the code. The format is written down once as a tree of Schema tables, which
 * schemaProblems walks alongside a record and collects complaints from. Most tests share the
 * records parsed once by records(), which silently leaves out files that cannot be read; the count
 * in EveryFileDecodesWithTheFormatsKeyTypes is what exposes those. One test feeds the schema walk
 * hand-written JSON to prove that it can fail.
 */
#include "PackBundle.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>

using nlohmann::json;

namespace {

// Key types of the template format. Integers are accepted where numbers are
// expected; an integer field must not carry a fraction.
enum class Kind { Bool, Int, Number, String, Object, Array };
struct Schema;
// What one key may hold. Object and Array fields must point to a schema, because schemaProblems
// follows the pointer without testing it; for the other kinds it stays null.
struct Field {
    Kind kind;
    const Schema* schema = nullptr; // records inside objects and arrays
};
// The keys allowed in one object. Nothing here is marked as required, so an absent key is never a
// problem. Names are matched exactly, including case.
struct Schema {
    std::map<std::string, Field> fields;
};

// Builds the tables on the first call and returns the root. They are static because the parents
// keep plain pointers to their children, and a child has to be declared before the parent that
// names it. A new key of the format must be added here, or schemaProblems reports it as unknown.
const Schema& templateSchema() {
    static const Schema matrixElement{{{"type", {Kind::Int}},
                                       {"arrayX", {Kind::Int}},
                                       {"arrayY", {Kind::Int}},
                                       {"codeTarget", {Kind::String}},
                                       {"picName", {Kind::String}}}};
    static const Schema codePoint{
        {{"type", {Kind::Int}}, {"matrix", {Kind::Array, &matrixElement}}}};
    static const Schema frame{{{"picName", {Kind::String}},
                               {"cover", {Kind::String}},
                               {"frameLeft", {Kind::Number}},
                               {"frameTop", {Kind::Number}},
                               {"frameRight", {Kind::Number}},
                               {"frameBottom", {Kind::Number}},
                               {"textLeft", {Kind::Number}},
                               {"textTop", {Kind::Number}},
                               {"textRight", {Kind::Number}},
                               {"textBottom", {Kind::Number}}}};
    static const Schema vcard{{{"isVcard", {Kind::Bool}},         {"namePic", {Kind::String}},
                               {"telPic", {Kind::String}},        {"companyPic", {Kind::String}},
                               {"emailPic", {Kind::String}},      {"addressPic", {Kind::String}},
                               {"headLeft", {Kind::Number}},      {"headTop", {Kind::Number}},
                               {"headRight", {Kind::Number}},     {"headBottom", {Kind::Number}},
                               {"secondLeft", {Kind::Number}},    {"secondTop", {Kind::Number}},
                               {"secondRight", {Kind::Number}},   {"secondBottom", {Kind::Number}},
                               {"contentLeft", {Kind::Number}},   {"contentTop", {Kind::Number}},
                               {"contentRight", {Kind::Number}},  {"contentBottom", {Kind::Number}},
                               {"lineSpace", {Kind::Number}},     {"imgSize", {Kind::Number}},
                               {"contentSize", {Kind::Number}},   {"isHeadCenter", {Kind::Bool}},
                               {"isHeadBold", {Kind::Bool}},      {"isCompanyHead", {Kind::Bool}},
                               {"isCompanySecond", {Kind::Bool}}, {"ImgColor", {Kind::String}},
                               {"textColor", {Kind::String}}}};
    static const Schema logo{{{"picName", {Kind::String}}}};
    static const Schema text{{{"text", {Kind::String}}, {"textColor", {Kind::String}}}};
    static const Schema foreground{{{"startColor", {Kind::String}},
                                    {"endColor", {Kind::String}},
                                    {"type", {Kind::Int}},
                                    {"angle", {Kind::Int}},
                                    {"picName", {Kind::String}}}};
    static const Schema background{{{"color", {Kind::String}}, {"picName", {Kind::String}}}};
    static const Schema codeEye{{{"innerColor", {Kind::String}},
                                 {"innerPicName", {Kind::String}},
                                 {"outerColor", {Kind::String}},
                                 {"outerPicName", {Kind::String}},
                                 {"picName", {Kind::String}},
                                 {"mirror", {Kind::Bool}},
                                 {"innerColorR", {Kind::String}},
                                 {"outerColorR", {Kind::String}},
                                 {"innerColorB", {Kind::String}},
                                 {"outerColorB", {Kind::String}}}};
    static const Schema top{{{"id", {Kind::Int}},
                             {"foreChange", {Kind::Bool}},
                             {"backChange", {Kind::Bool}},
                             {"codeEyeChange", {Kind::Bool}},
                             {"codePointChange", {Kind::Bool}},
                             {"textChange", {Kind::Bool}},
                             {"logoChange", {Kind::Bool}},
                             {"inputType", {Kind::String}},
                             {"frame", {Kind::Object, &frame}},
                             {"vCard", {Kind::Object, &vcard}},
                             {"logo", {Kind::Object, &logo}},
                             {"text", {Kind::Object, &text}},
                             {"foreground", {Kind::Object, &foreground}},
                             {"background", {Kind::Object, &background}},
                             {"codeEye", {Kind::Object, &codeEye}},
                             {"codePoint", {Kind::Object, &codePoint}}}};
    return top;
}

bool hasKind(const json& value, Kind kind) {
    switch (kind) {
    case Kind::Bool:
        return value.is_boolean();
    case Kind::Int:
        // Goes by how the parser stored the number: 45 passes, but 45.0 is a floating-point value
        // and fails although it has no fraction.
        return value.is_number_integer();
    case Kind::Number:
        // Takes integers as well as fractions, so a frame edge may be written as 0 or as 0.1.
        return value.is_number();
    case Kind::String:
        return value.is_string();
    case Kind::Object:
        return value.is_object();
    case Kind::Array:
        return value.is_array();
    }
    // Reached only by a value outside the enum.
    return false;
}

// Every key that is unknown (the app would ignore it silently) or of the wrong type
// (the app would reject the whole file).
void schemaProblems(const json& object, const Schema& schema, const std::string& path,
                    std::vector<std::string>& problems) {
    // Array elements arrive here without a kind check of their own, so this is where a number or a
    // null inside a matrix is caught.
    if (!object.is_object()) {
        problems.push_back(path + " is not an object");
        return;
    }
    for (const auto& [key, value] : object.items()) {
        const auto field = schema.fields.find(key);
        if (field == schema.fields.end()) {
            problems.push_back(path + "." + key + " is not a key of the format");
            continue;
        }
        // Null counts as absent for a known key of any kind. The key is looked up first, so an
        // unknown key is reported even when its value is null.
        if (value.is_null())
            continue;
        // Must come before the descent below, which relies on the value being the object or array
        // that the schema describes. After a mismatch the walk moves on to the next key, so one
        // call gathers the problems of the whole record.
        if (!hasKind(value, field->second.kind)) {
            problems.push_back(path + "." + key + " has the wrong JSON type");
            continue;
        }
        if (field->second.kind == Kind::Object)
            schemaProblems(value, *field->second.schema, path + "." + key, problems);
        // Each element is checked against the same schema, with its index in the path. A
        // fractional arrayX in the first matrix element is reported as
        // ".codePoint.matrix[0].arrayX has the wrong JSON type".
        if (field->second.kind == Kind::Array)
            for (std::size_t i = 0; i < value.size(); ++i)
                schemaProblems(value[i], *field->second.schema,
                               path + "." + key + "[" + std::to_string(i) + "]", problems);
    }
}

// Starts the walk at the root with an empty path, which is why reported keys begin with a dot. An
// empty result means the record fits the format.
std::vector<std::string> schemaProblems(const json& record) {
    std::vector<std::string> problems;
    schemaProblems(record, templateSchema(), "", problems);
    return problems;
}

// Keyed by the number the file was asked for, not by the id inside it, so the two can be compared
// later. A file that gives no record is skipped here without a failure.
std::map<qint64, json> allRecords() {
    std::map<qint64, json> records;
    for (qint64 number : PackBundle::expectedNumbers())
        if (auto record = PackBundle::templateRecord(number))
            records.emplace(number, std::move(*record));
    return records;
}

// Reads the pack on first use and keeps it for the tests that follow. The map is shared between
// them, so it is handed out as const.
const std::map<qint64, json>& records() {
    static const std::map<qint64, json> all = allRecords();
    return all;
}

// Gives none when the part is missing or no object, and when the value is missing, null or no
// string. The tests using it therefore skip such entries and leave wrong types to the schema
// check.
std::optional<std::string> stringAt(const json& record, const char* part, const char* key) {
    const auto p = record.find(part);
    if (p == record.end() || !p->is_object())
        return std::nullopt;
    const auto v = p->find(key);
    if (v == p->end() || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

// Works on a copy so that one leading # can be dropped. "#1B4F8A" passes, while the eight digits
// of 00FFFFFF do not, so the transparent marker needs a test of its own.
bool sixHexDigits(std::string s) {
    if (!s.empty() && s.front() == '#')
        s.erase(0, 1);
    return s.size() == 6 && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

} // namespace

// Compares the expected numbers with the files on disk and with the pack's own list, so that a
// surplus file is noticed as well as a missing one.
TEST(TemplateFiles, ExactlyTheShippedNumbersHaveFilesAndAreListed) {
    const auto expected = PackBundle::expectedNumbers();
    ASSERT_EQ(expected.size(), 716u);

    std::set<qint64> onDisk;
    // The optional minus sign lets a stray file with a negative number be collected and fail the
    // comparison. Other JSON files, such as template_id.json, do not match and are passed over.
    static const QRegularExpression name(QStringLiteral("^data(-?\\d+)\\.json$"));
    for (const QString& file : QDir(PackBundle::root()).entryList(QDir::Files))
        if (const auto m = name.match(file); m.hasMatch())
            onDisk.insert(m.captured(1).toLongLong());
    EXPECT_EQ(onDisk, std::set<qint64>(expected.begin(), expected.end()));

    const auto list =
        PackBundle::readJson(PackBundle::root() + QStringLiteral("/template_id.json"));
    ASSERT_TRUE(list && list->is_object() && (*list)["id"].is_array());
    std::vector<qint64> listed;
    for (const auto& id : (*list)["id"]) {
        ASSERT_TRUE(id.is_number_integer());
        listed.push_back(id.get<qint64>());
    }
    // Comparing vectors makes order and repetition count: a number listed twice or out of place
    // fails here, which a comparison of sets would not show.
    EXPECT_EQ(listed, expected) << "every number once, in display (ascending) order";
}

TEST(TemplateFiles, EveryFileDecodesWithTheFormatsKeyTypes) {
    // Has to come first: the loop sees just the records that were read, so a missing or broken
    // file would otherwise go unnoticed.
    ASSERT_EQ(records().size(), 716u) << "some template files are missing or not JSON";
    for (const auto& [number, record] : records()) {
        for (const auto& problem : schemaProblems(record))
            ADD_FAILURE() << "data" << number << ".json: " << problem;
        // A record without an id yields -1, which equals none of the shipped numbers and so fails.
        EXPECT_EQ(record.value("id", qint64(-1)), number) << "id of data" << number << ".json";
    }
}

// The key-type check must itself notice what would make the app drop a file.
TEST(TemplateFiles, KeyTypeCheckRejectsWhatTheAppWouldReject) {
    // The accepted rows show that keys are optional, that an integer may stand for a number and
    // that null is allowed. Among the rejected ones, imgColor fails because the format spells it
    // ImgColor, and the matrix given as an object fails although its content would be valid as an
    // element.
    const struct {
        const char* json;
        bool ok;
    } cases[] = {
        {R"({})", true},
        {R"({"id": 100001, "frame": {"frameLeft": 0}})", true},
        {R"({"background": null, "logo": {"picName": null}})", true},
        {R"({"id": 100001.5})", false},
        {R"({"frame": {"frameLeft": "0.1"}})", false},
        {R"({"vCard": {"imgColor": "#FFFFFF"}})", false},
        {R"({"codePoint": {"matrix": {"type": 1}}})", false},
        {R"({"codePoint": {"matrix": [{"arrayX": 1.5}]}})", false},
        {R"({"foreground": {"angle": "45"}})", false},
        {R"({"foreChange": 1})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(schemaProblems(json::parse(c.json)).empty(), c.ok) << c.json;
}

TEST(TemplateFiles, ColoursAreSixHexDigitsOrTheTransparentMarker) {
    // Absent colours pass; only those that are present are checked.
    for (const auto& [number, record] : records()) {
        for (const char* key : {"startColor", "endColor"})
            if (const auto c = stringAt(record, "foreground", key))
                EXPECT_TRUE(sixHexDigits(*c)) << number << " foreground." << key << " " << *c;
        if (const auto c = stringAt(record, "background", "color")) {
            // Dropping each # lets the marker be written as 00FFFFFF or #00FFFFFF. The comparison
            // is case-sensitive, so lower-case digits do not count as the marker.
            std::string plain = *c;
            std::erase(plain, '#');
            EXPECT_TRUE(sixHexDigits(*c) || plain == "00FFFFFF") << number << " background " << *c;
        }
        for (const char* key : {"textColor"})
            if (const auto c = stringAt(record, "text", key))
                EXPECT_TRUE(sixHexDigits(*c)) << number << " text." << key;
    }
}

TEST(TemplateFiles, EveryNamedPictureIsWhereTheLookupsFindIt) {
    const QString bundle = PackBundle::root();
    std::map<QString, bool> loads; // each distinct picture is read once
    // Finding the file is not enough, it also has to decode as PNG. The result is stored under the
    // path found, so different names that lead to the same file share one load.
    auto pngLoads = [&](const QString& name) {
        const auto path = PackBundle::pngLookup(bundle, name);
        if (!path)
            return false;
        auto [it, inserted] = loads.emplace(*path, false);
        // emplace inserts false only when the path is new, so later templates reuse the stored
        // answer, including a failed one.
        if (inserted)
            it->second = !QImage(*path, "PNG").isNull();
        return it->second;
    };
    // Both GIF lookups must arrive at the same file, or the gallery and the result could show
    // different animations. The first six bytes must then be the GIF89a signature; GIF87a is
    // refused, as that version has no frame delays.
    auto gifFound = [&](const QString& name) {
        const auto gallery = PackBundle::galleryGifLookup(bundle, name);
        const auto result = PackBundle::resultGifLookup(bundle, name);
        if (!gallery || !result || *gallery != *result)
            return false;
        QFile file(*gallery);
        return file.open(QIODevice::ReadOnly) && file.read(6) == "GIF89a";
    };

    for (const auto& [number, record] : records()) {
        // Every string that names a picture, wherever it is carried.
        std::vector<std::pair<std::string, std::string>> named;
        // Goes one level into each part and picks keys by their ending: innerPicName and namePic
        // match by suffix, while plain picName needs its own comparison because of its small p.
        for (const auto& [part, value] : record.items())
            if (value.is_object())
                for (const auto& [key, v] : value.items())
                    if (v.is_string() &&
                        (key.ends_with("PicName") || key == "picName" || key.ends_with("Pic")))
                        named.emplace_back(part + "." + key, v.get<std::string>());
        // The matrix is an array inside codePoint, so the loop above does not reach its elements.
        // A codePoint without a matrix gives an empty array and adds nothing.
        if (record.contains("codePoint"))
            for (const auto& element : record["codePoint"].value("matrix", json::array()))
                if (element.contains("picName"))
                    named.emplace_back("codePoint.matrix.picName",
                                       element["picName"].get<std::string>());

        for (const auto& [where, name] : named) {
            const QString q = QString::fromStdString(name);
            // Only the background of an animated template may be a GIF; its other pictures still
            // have to load as PNG.
            const bool ok = where == "background.picName" && PackBundle::isAnimated(record)
                                ? gifFound(q)
                                : pngLoads(q);
            EXPECT_TRUE(ok) << number << " " << where << " = " << name;
        }
    }
}

TEST(TemplateFiles, FrameRectanglesTakeTheCodeAtItsOwnSizeOnFlatLightGround) {
    // Templates may share a frame, so each combination of picture and rectangle is examined once.
    // The same picture with another rectangle is checked again.
    std::set<std::tuple<std::string, double, double, double, double>> checked;
    for (const auto& [number, record] : records()) {
        if (!record.contains("frame"))
            continue;
        const json& f = record["frame"];
        const std::string name = f.value("picName", "");
        // A missing edge becomes -1 and fails the range check below, so the four edges are
        // required here although the schema leaves them optional.
        const double l = f.value("frameLeft", -1.0), t = f.value("frameTop", -1.0),
                     r = f.value("frameRight", -1.0), b = f.value("frameBottom", -1.0);
        ASSERT_TRUE(0 <= l && l < r && r <= 1 && 0 <= t && t < b && b <= 1)
            << number << " frame fractions " << l << " " << t << " " << r << " " << b;
        if (!checked.insert({name, l, t, r, b}).second)
            continue;
        const auto path = PackBundle::pngLookup(PackBundle::root(), QString::fromStdString(name));
        ASSERT_TRUE(path) << name;
        const QImage frame = QImage(*path).convertToFormat(QImage::Format_ARGB32);
        // Turns fractions into pixels. In a picture 1000 pixels wide, edges 0.35 and 0.65 give a
        // left of 350 and a width of 300; the small tolerance below absorbs the rounding of such
        // fractions.
        const QRectF rect(l * frame.width(), t * frame.height(), (r - l) * frame.width(),
                          (b - t) * frame.height());
        // The code is drawn 300 pixels wide: a rectangle of that size on whole pixels
        // takes it without resampling, which keeps dense codes readable.
        for (double edge : {rect.left(), rect.top(), rect.width(), rect.height()})
            EXPECT_NEAR(edge, std::round(edge), 1e-3) << name;
        // Whole pixels alone would also accept 280 × 280, so the size is pinned to the 300 pixels
        // at which the composer draws its code.
        EXPECT_NEAR(rect.width(), 300, 1e-3) << name;
        EXPECT_NEAR(rect.height(), 300, 1e-3) << name;
        // A transparent code shows the frame through its light modules, and the
        // rectangle's surroundings are its quiet zone: both stay light and opaque, and
        // flat, so no edge runs through the code.
        const QRect around = rect.adjusted(-6, -6, 6, 6).toRect();
        // Both start at the opposite extreme, so the first pixel replaces them.
        double darkest = 1, lightest = 0;
        int clear = 0;
        // QRect's bottom and right are the last pixels inside, hence the inclusive bounds. With
        // six pixels added on each side, a 300-pixel rectangle gives 312 rows and columns.
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x) {
                const QRgb p = frame.pixel(x, y);
                darkest = std::min(darkest, PackBundle::luma(p));
                lightest = std::max(lightest, PackBundle::luma(p));
                // Counts pixels with alpha below 250, so values from 250 to 255 pass as opaque.
                clear += qAlpha(p) < 250;
            }
        EXPECT_GE(darkest, 0.85) << name;
        // Limits the contrast within the area apart from its brightness: levels from 0.86 to 1.0
        // satisfy the check above but fail here, while 0.90 to 0.95 pass both.
        EXPECT_LE(lightest - darkest, 0.06) << name;
        EXPECT_EQ(clear, 0) << name;
    }
}

// Counts how many templates show each feature and requires at least one of each, so that no branch
// of the format goes without an example in the pack.
TEST(TemplateFiles, PackUsesEveryFeatureOfTheFormat) {
    std::map<std::string, int> seen;
    for (const auto& [number, record] : records()) {
        const auto colour = stringAt(record, "background", "color");
        const auto picture = stringAt(record, "background", "picName");
        // A colour counts as solid only without a picture, since a background picture is drawn in
        // place of the colour. The transparent marker is matched exactly here, without a leading
        // #.
        if (colour && *colour == "00FFFFFF")
            ++seen["transparent background"];
        else if (colour && !picture)
            ++seen["solid background"];
        if (picture)
            ++seen[PackBundle::isAnimated(record) ? "GIF background" : "PNG background"];
        const auto start = stringAt(record, "foreground", "startColor");
        const auto end = stringAt(record, "foreground", "endColor");
        // Ignoring case keeps two spellings of one colour, such as #1b4f8a and #1B4F8A, from being
        // counted as a gradient.
        if (start && end &&
            QString::fromStdString(*start).compare(QString::fromStdString(*end),
                                                   Qt::CaseInsensitive) != 0)
            ++seen["gradient"];
        if (stringAt(record, "logo", "picName"))
            ++seen["logo"];
        if (stringAt(record, "codeEye", "picName"))
            ++seen["eye picture"];
        if (stringAt(record, "frame", "picName") && stringAt(record, "text", "text"))
            ++seen["frame with caption"];
        if (stringAt(record, "vCard", "ImgColor"))
            ++seen["business card"];
        // Numbers from 200000 up are reserved for animated templates, and ScanTest splits the pack
        // at the same boundary. The reverse, an animated template below it, is not tested here.
        if (number >= 200000)
            EXPECT_TRUE(PackBundle::isAnimated(record)) << number << " should be animated";
    }
    // The names must match those counted above letter for letter. Indexing the map creates a zero
    // for a feature never seen, so it fails the comparison under its own name.
    for (const char* feature :
         {"transparent background", "solid background", "PNG background", "GIF background",
          "gradient", "logo", "eye picture", "frame with caption", "business card"})
        EXPECT_GT(seen[feature], 0) << feature;
}
