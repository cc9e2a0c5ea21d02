#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// One browsable group of templates from the category file "tab.json".
struct TemplateCategory {
    qint64 id = 0;
    QString name; // the English entry of the name map
    std::vector<qint64> templates;

    bool operator==(const TemplateCategory&) const = default;
};

// Reads the category file: {"list": [{"id": 1, "nameMap": {"en": ".."}, "list": [{"id": n}]}]}.
// A category without an integer id, an "en" name or a list of objects is left out, as is a
// template entry without an integer id; file order is kept. Answers none, with `error`
// set, when the bytes are not JSON; an empty list when the top level is not an object or
// has no usable "list".
std::optional<std::vector<TemplateCategory>> parseTemplateCategories(const QByteArray& json,
                                                                     QString* error = nullptr);

// The category file of the main bundle, or none when it is missing or unreadable.
std::optional<std::vector<TemplateCategory>> loadTemplateCategories(QString* error = nullptr);
