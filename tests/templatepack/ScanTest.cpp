#include "PackBundle.h"
#include "PackComposer.h"

#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {

// Composes every template's code of its own number (as the gallery does) and
// answers the numbers whose code ZXing cannot read back.
QStringList unreadable(const PackComposer::Options& options) {
    const auto numbers = PackBundle::expectedNumbers();
    const QString bundle = PackBundle::root();
    const QStringList failures =
        QtConcurrent::blockingMapped<QStringList>(numbers, [&](qint64 number) -> QString {
            const auto record = PackBundle::templateRecord(number);
            if (!record)
                return QStringLiteral("%1: no template").arg(number);
            const std::string content = std::to_string(number);
            if (PackBundle::isAnimated(*record)) {
                const auto frames = PackComposer::composeAnimated(content, *record, bundle);
                if (frames.empty())
                    return QStringLiteral("%1: no GIF frames").arg(number);
                for (std::size_t i = 0; i < frames.size(); ++i)
                    if (PackComposer::decode(frames[i]) != content)
                        return QStringLiteral("%1: GIF frame %2").arg(number).arg(i);
                return {};
            }
            const QImage still = PackComposer::composeStill(content, *record, bundle, options);
            return PackComposer::decode(still) == content ? QString()
                                                          : QStringLiteral("%1").arg(number);
        });
    QStringList out;
    for (const QString& f : failures)
        if (!f.isEmpty())
            out << f;
    return out;
}

} // namespace

TEST(Scan, EveryTemplateReadsBackInTheGalleryStyle) {
    const QStringList failures = unreadable({});
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral(", ")).toStdString();
}

// The custom screen fills the finders with the eye pictures and uses the larger
// round logo placement.
TEST(Scan, EveryTemplateReadsBackWithEyePicturesAndTheRoundLogo) {
    PackComposer::Options options;
    options.eyePictures = true;
    options.logo = PackComposer::LogoPlacement::Ellipse;
    const QStringList failures = unreadable(options);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral(", ")).toStdString();
}

// The composer must be able to fail, or the scans above prove nothing.
TEST(Scan, ComposerNoticesUnreadableDressings) {
    const struct {
        const char* background;
        const char* modules;
        bool readable;
    } cases[] = {
        {"#FFFFFF", "#102030", true},
        {"#F4F8FD", "#1B4F8A", true},
        {"#DCEBFA", "#DCEBFA", false}, // modules vanish into the background
        {"#000000", "#FFFFFF", false}, // light modules on dark
    };
    for (const auto& c : cases) {
        const nlohmann::json record = {
            {"background", {{"color", c.background}}},
            {"foreground", {{"startColor", c.modules}, {"endColor", c.modules}}}};
        const auto text = PackComposer::decode(PackComposer::composeStill("100001", record, {}));
        EXPECT_EQ(text == std::optional<std::string>("100001"), c.readable)
            << c.modules << " on " << c.background;
    }
}
