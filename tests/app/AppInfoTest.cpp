/*
 * Checks where a configuration value comes from when both the bundle's Info.json and the user's
 * settings.json may hold it. The fixture writes a temporary bundle and makes it the main root;
 * each case then writes its own settings file, or none, before asking for the value. Text in the
 * settings file wins, even when empty, and otherwise the bundle's value is used, with one logged
 * line if the settings were unusable.
 */
#include "support/LogCapture.h"

#include "platform/AppInfo.h"
#include "platform/Locations.h"
#include "platform/ResourceBundle.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Must stay equal to the RemoteConfigURL written in SetUp, since cases that fall back to the
// bundle expect exactly this text.
const QString kBundleAddress = QStringLiteral("https://bundle.example/config.json");

struct OverrideCase {
    const char* name;
    const char* settings; // settings.json as written; nullptr for no file
    QString expected;
    const char* logged; // the one line logged; empty for none
};

// GoogleTest finds this by its name and argument types and prints the case name on failure instead
// of the raw bytes of the struct.
void PrintTo(const OverrideCase& c, std::ostream* os) {
    *os << c.name;
}

class AppInfoTest : public ::testing::TestWithParam<OverrideCase> {
protected:
    void SetUp() override {
        QFile info(bundle.filePath(QStringLiteral("Info.json")));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(R"({"RemoteConfigURL": "https://bundle.example/config.json",
                       "TermsURL": "https://bundle.example/terms"})");
        info.close();
        ResourceBundle::setMainRoot(bundle.path());
        settingsPath = Locations::ensure(Locations::configFolder()) + "/settings.json";
    }
    // The settings file lies outside the temporary bundle, so it has to be removed by hand or the
    // next case would read it.
    void TearDown() override {
        QFile::remove(settingsPath);
        ResourceBundle::setMainRoot({});
    }
    void writeSettings(const char* text) {
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir bundle;
    QString settingsPath;
    LogCapture log;
};

TEST_P(AppInfoTest, SettingsOverrideOnlyWithTextAndSayWhyNot) {
    const OverrideCase& c = GetParam();
    if (c.settings)
        writeSettings(c.settings);
    EXPECT_EQ(AppInfo::value(AppInfo::RemoteConfigURL).toStdString(), c.expected.toStdString());
    // All lines are joined before comparing, so an unexpected second line fails the case as surely
    // as a wrong one.
    EXPECT_EQ(log.lines().join(QLatin1Char('\n')).toStdString(), std::string(c.logged));
}

// Only the requested key is judged: a number under TermsURL logs nothing here. The broken JSON is
// 50 characters long, so its reported offset is the end of the text. The case names become test
// names, which GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppInfoTest,
    ::testing::Values(
        OverrideCase{"noSettingsFile", nullptr, kBundleAddress, ""},
        OverrideCase{"text", R"({"RemoteConfigURL": "https://user.example/c.json"})",
                     QStringLiteral("https://user.example/c.json"), ""},
        OverrideCase{"emptyTextBlanksOnPurpose", R"({"RemoteConfigURL": ""})", QString(), ""},
        OverrideCase{"otherKeysOnly", R"({"TermsURL": 7})", kBundleAddress, ""},
        OverrideCase{"number", R"({"RemoteConfigURL": 42})", kBundleAddress,
                     "settings.json \"RemoteConfigURL\" is not used: it is a number, not text"},
        OverrideCase{"null", R"({"RemoteConfigURL": null})", kBundleAddress,
                     "settings.json \"RemoteConfigURL\" is not used: it is null, not text"},
        OverrideCase{"object", R"({"RemoteConfigURL": {"url": "https://x"}})", kBundleAddress,
                     "settings.json \"RemoteConfigURL\" is not used: it is an object, not text"},
        OverrideCase{"notJson", R"({"RemoteConfigURL": "https://user.example/c.json",)",
                     kBundleAddress, "settings.json is not used: unterminated object at offset 50"},
        OverrideCase{"notAnObject", R"(["https://user.example/c.json"])", kBundleAddress,
                     "settings.json is not used: it is not a JSON object"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
