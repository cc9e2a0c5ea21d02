/*
 * Checks the pack's category list against the templates the pack is expected to ship.
 * readCategories turns tab.json into plain structures and collects what it had to leave out as
 * problems. The tests then look at identity, coverage and the grouping of animated templates. Each
 * test reads the file again, but only the first turns the problems into failures, so the others
 * judge just the entries that could be read.
 */
#include "PackBundle.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using nlohmann::json;

namespace {

// Template numbers keep the file's order and any duplicates, so the tests can detect repeats.
struct Category {
    qint64 id;
    std::string name;
    std::vector<qint64> templates;
};

// Reads "tab.json" as the gallery does, but reports instead of skipping what the
// gallery would skip: the pack must not rely on skipping.
std::vector<Category> readCategories(std::vector<std::string>& problems) {
    std::vector<Category> out;
    const auto tab = PackBundle::readJson(PackBundle::root() + QStringLiteral("/tab.json"));
    if (!tab || !tab->is_object() || !(*tab)["list"].is_array()) {
        problems.push_back("tab.json has no \"list\" array");
        return out;
    }
    for (const json& c : (*tab)["list"]) {
        if (!c.is_object() || !c["id"].is_number_integer() || !c["nameMap"].is_object() ||
            !c["nameMap"]["en"].is_string() || !c["list"].is_array()) {
            problems.push_back("category skipped by the gallery: " + c.dump());
            continue;
        }
        Category category{c["id"].get<qint64>(), c["nameMap"]["en"].get<std::string>(), {}};
        for (const json& entry : c["list"]) {
            // A bad entry costs only itself: the category is still returned with its remaining
            // templates.
            if (!entry.is_object() || !entry["id"].is_number_integer()) {
                problems.push_back(category.name + ": entry skipped " + entry.dump());
                continue;
            }
            category.templates.push_back(entry["id"].get<qint64>());
        }
        out.push_back(std::move(category));
    }
    return out;
}

} // namespace

TEST(Categories, GalleryReadsEveryCategoryAndEntry) {
    std::vector<std::string> problems;
    const auto categories = readCategories(problems);
    for (const auto& problem : problems)
        ADD_FAILURE() << problem;
    EXPECT_GE(categories.size(), 8u);
    EXPECT_LE(categories.size(), 12u);

    std::set<qint64> ids;
    std::set<std::string> names;
    for (const auto& c : categories) {
        // insert() answers false in `second` when the value was already there, which is how a
        // repeat shows up.
        EXPECT_TRUE(ids.insert(c.id).second) << "category id used twice: " << c.id;
        EXPECT_TRUE(names.insert(c.name).second) << "category name used twice: " << c.name;
        EXPECT_FALSE(c.name.empty());
    }
}

TEST(Categories, EachHoldsEnoughShippedTemplatesOnce) {
    std::vector<std::string> problems;
    const auto categories = readCategories(problems);
    const auto shipped = PackBundle::expectedNumbers();
    const std::set<qint64> shippedSet(shipped.begin(), shipped.end());
    std::set<qint64> listedSomewhere;
    for (const auto& c : categories) {
        EXPECT_GE(c.templates.size(), 30u) << c.name;
        // This set starts empty for each category: a template may appear in several categories,
        // but only once in each.
        std::set<qint64> inCategory;
        for (qint64 n : c.templates) {
            EXPECT_TRUE(shippedSet.count(n)) << c.name << " lists unknown template " << n;
            EXPECT_TRUE(inCategory.insert(n).second) << c.name << " lists " << n << " twice";
            listedSomewhere.insert(n);
        }
    }
    // Equality works both ways: a shipped template in no category fails, and so does a listed
    // number that is not shipped.
    EXPECT_EQ(listedSomewhere, shippedSet) << "every template is reachable from the gallery";
}

TEST(Categories, AnimatedTemplatesHaveTheirOwnCategoryAndAppearElsewhere) {
    std::vector<std::string> problems;
    const auto categories = readCategories(problems);
    std::set<qint64> animated;
    // A template whose record cannot be read is left out of the set here rather than reported.
    for (qint64 n : PackBundle::expectedNumbers())
        if (const auto record = PackBundle::templateRecord(n);
            record && PackBundle::isAnimated(*record))
            animated.insert(n);
    // With no animated templates, an empty category would match the set and the last loop would
    // check nothing.
    ASSERT_FALSE(animated.empty());

    // Points into `categories`, which must not change while this is in use.
    const Category* own = nullptr;
    std::map<qint64, int> elsewhere;
    for (const auto& c : categories) {
        // Comparing as sets ignores order and repeats. Say the animated ones are 5 and 7: a
        // category listing 7, 5 is their own, while one listing 5, 9 raises elsewhere[5] to 1. 7
        // then stays at 0 and fails below.
        const std::set<qint64> members(c.templates.begin(), c.templates.end());
        if (members == animated)
            own = &c;
        else
            for (qint64 n : c.templates)
                elsewhere[n] += animated.count(n);
    }
    ASSERT_NE(own, nullptr) << "no category holds exactly the animated templates";
    for (qint64 n : animated)
        EXPECT_GT(elsewhere[n], 0) << n << " appears only among the animated templates";
}
