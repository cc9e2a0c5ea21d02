#include "PackBundle.h"
#include "PackComposer.h"
#include "support/QrRead.h"
#include "support/Sweep.h"

#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {

// A payload of the create screen: longer than a template number, so a larger code
// with smaller modules.
std::string wifiPayload(qint64 number) {
    return "WIFI:T:WPA;S:Velunor " + std::to_string(number) + ";P:pass-" + std::to_string(number) +
           ";;";
}

// Composes the code of every template of one kind with its own number (as the
// gallery does) and with a create-screen payload, and answers those ZXing cannot
// read back.
QStringList unreadable(bool animated, const PackComposer::Options& options = {}) {
    std::vector<qint64> every;
    for (qint64 n : PackBundle::expectedNumbers())
        if ((n >= 200000) == animated)
            every.push_back(n);
    // Under a sanitizer a different part of the pack each run (the whole pack takes minutes).
    const std::vector<qint64> numbers = Sweep::sample(
        every, animated ? 4 : 8, 4, animated ? "animated templates" : "still templates");
    const QString bundle = PackBundle::root();
    const QStringList failures =
        QtConcurrent::blockingMapped<QStringList>(numbers, [&](qint64 number) -> QString {
            const auto record = PackBundle::templateRecord(number);
            if (!record)
                return QStringLiteral("%1: no template").arg(number);
            if (PackBundle::isAnimated(*record) != animated)
                return QStringLiteral("%1: animated is %2").arg(number).arg(!animated);
            QStringList problems;
            for (const std::string& content : {std::to_string(number), wifiPayload(number)}) {
                const QString what =
                    QStringLiteral("%1 (%2 bytes)").arg(number).arg(content.size());
                if (!animated) {
                    const QImage still =
                        PackComposer::composeStill(content, *record, bundle, options);
                    if (PackComposer::decode(still) != content)
                        problems << what;
                    continue;
                }
                const auto frames = PackComposer::composeAnimated(content, *record, bundle);
                if (frames.empty())
                    problems << what + QStringLiteral(" no GIF frames");
                // ZXing reads every frame; zbar, like every reader, most of them.
                const QByteArray expected = QByteArray::fromStdString(content);
                std::size_t zbarRead = 0;
                for (std::size_t i = 0; i < frames.size(); ++i) {
                    if (readQrBytes(frames[i], QrReader::ZXing) != expected)
                        problems << what + QStringLiteral(" GIF frame %1").arg(i);
                    zbarRead += readQrBytes(frames[i], QrReader::Zbar) == expected;
                }
                if (zbarRead < 0.8 * double(frames.size()))
                    problems << what + QStringLiteral(" zbar reads %1 of %2 GIF frames")
                                           .arg(zbarRead)
                                           .arg(frames.size());
            }
            return problems.join(QStringLiteral(", "));
        });
    QStringList out;
    for (const QString& f : failures)
        if (!f.isEmpty())
            out << f;
    return out;
}

} // namespace

TEST(Scan, StillTemplatesReadBackInTheGalleryStyle) {
    const QStringList failures = unreadable(false);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral(", ")).toStdString();
}

// The custom screen fills the finders with the eye pictures and uses the larger
// round logo placement.
TEST(Scan, StillTemplatesReadBackWithEyePicturesAndTheRoundLogo) {
    PackComposer::Options options;
    options.eyePictures = true;
    options.logo = PackComposer::LogoPlacement::Ellipse;
    const QStringList failures = unreadable(false, options);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral(", ")).toStdString();
}

TEST(Scan, AnimatedTemplatesReadBackInEveryFrameOfTheirGif) {
    const QStringList failures = unreadable(true);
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
