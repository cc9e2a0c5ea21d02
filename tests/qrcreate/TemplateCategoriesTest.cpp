/*
 * Checks how the JSON list of template categories becomes ids, English names and template ids, and
 * how the parser tells unusable content from text that is not JSON.
 */
#include "qrcreate/TemplateCategories.h"

#include <gtest/gtest.h>

namespace {

// An object in the inner list without a usable whole-number id is skipped alone, so category 7
// keeps 100003 and 100001 and category 13 stays with no templates. The bare 2 in category 10 drops
// that category, as does a missing list, a missing or non-string English name, or an id given as a
// string.
TEST(TemplateCategories, KeepsFileOrderAndSkipsUnusableEntries) {
    const QByteArray json = R"({
      "version": 3,
      "list": [
        {"id": 7, "nameMap": {"en": "Business", "fr": "Affaires"},
         "list": [{"id": 100003}, {"id": 100001}, {"id": "100002"}, {"id": 1.5}, {"other": 1}]},
        {"id": 8, "nameMap": {"fr": "Fêtes"}, "list": [{"id": 100004}]},
        {"id": "9", "nameMap": {"en": "Strings"}, "list": []},
        {"id": 10, "nameMap": {"en": "Loose"}, "list": [{"id": 1}, 2]},
        {"id": 11, "nameMap": {"en": "No list"}},
        {"id": 12, "nameMap": {"en": 5}, "list": []},
        {"id": -3, "nameMap": {"en": "Empty"}, "list": [], "icon": "x.png"},
        {"id": 13, "nameMap": {"en": "Big"}, "list": [{"id": 18446744073709551615}]}
      ]})";
    const auto categories = parseTemplateCategories(json);
    ASSERT_TRUE(categories.has_value());
    const std::vector<TemplateCategory> expected = {
        {7, "Business", {100003, 100001}},
        {-3, "Empty", {}},
        {13, "Big", {}},
    };
    EXPECT_EQ(*categories, expected);
}

TEST(TemplateCategories, TopLevelShapes) {
    struct Case {
        QByteArray json;
        bool parses;
    };
    const Case cases[] = {
        {"[]", true},              // not an object: no categories
        {R"({"list": {}})", true}, // no usable list
        {R"({"other": []})", true},
        {"{\"list\": [", false}, // not JSON
        {"", false},
    };
    for (const Case& c : cases) {
        QString error;
        const auto categories = parseTemplateCategories(c.json, &error);
        // Valid JSON of the wrong shape gives an empty list; only malformed or empty input gives
        // no value, and then an error text.
        EXPECT_EQ(categories.has_value(), c.parses) << c.json.toStdString();
        if (categories)
            EXPECT_TRUE(categories->empty()) << c.json.toStdString();
        else
            EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
