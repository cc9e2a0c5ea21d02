/*
 * Reads the template categories from JSON into plain structs, keeping file order.
 * loadTemplateCategories finds and reads the bundled file and passes its bytes to
 * parseTemplateCategories, which gives each list element to category and keeps those that come
 * back with a value. Only a missing or unopened file or bytes that do not parse count as an error;
 * unusable elements are skipped silently.
 */
#include "qrcreate/TemplateCategories.h"

#include "platform/ResourceBundle.h"

#include <QFile>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Signed 64-bit integers only: a fraction or an unsigned value beyond the range is not an id.
std::optional<qint64> integerId(const json& object) {
    auto it = object.find("id");
    if (it == object.end())
        return std::nullopt;
    // Unsigned is tested first because is_number_integer is true for unsigned values too.
    // 9223372036854775808, one past the largest qint64, must be refused here before the cast.
    if (it->is_number_unsigned()) {
        auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(value);
    }
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    return std::nullopt;
}

std::optional<TemplateCategory> category(const json& object) {
    if (!object.is_object())
        return std::nullopt;
    auto id = integerId(object);
    auto names = object.find("nameMap");
    auto list = object.find("list");
    if (!id || names == object.end() || !names->is_object() || list == object.end() ||
        !list->is_array())
        return std::nullopt;
    auto english = names->find("en");
    if (english == names->end() || !english->is_string())
        return std::nullopt;
    // One entry that is not an object drops the whole category, while an object without a usable
    // id costs only itself: [{"id": 4}, {}, {"id": 9}] gives 4 and 9.
    for (const json& entry : *list)
        if (!entry.is_object())
            return std::nullopt;

    TemplateCategory result;
    result.id = *id;
    result.name = QString::fromStdString(english->get<std::string>());
    for (const json& entry : *list)
        if (auto number = integerId(entry))
            result.templates.push_back(*number);
    return result;
}

} // namespace

std::optional<std::vector<TemplateCategory>> parseTemplateCategories(const QByteArray& bytes,
                                                                     QString* error) {
    // With exceptions off, a failed parse answers a discarded value, tested next.
    json root = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        if (error)
            *error = QStringLiteral("The data is not valid JSON.");
        return std::nullopt;
    }
    std::vector<TemplateCategory> categories;
    // Valid JSON of another shape gives an empty list and leaves the error text alone, so a caller
    // can tell it from bytes that did not parse.
    if (!root.is_object())
        return categories;
    auto list = root.find("list");
    if (list == root.end() || !list->is_array())
        return categories;
    for (const json& object : *list)
        if (auto parsed = category(object))
            categories.push_back(std::move(*parsed));
    return categories;
}

std::optional<std::vector<TemplateCategory>> loadTemplateCategories(QString* error) {
    auto path = ResourceBundle::main().path(QStringLiteral("tab"), QStringLiteral("json"));
    if (!path) {
        if (error)
            *error = QStringLiteral("The category file tab.json is not in the resource bundle.");
        return std::nullopt;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return parseTemplateCategories(file.readAll(), error);
}
