/*
 * Checks, without any screen, how a payload and a template number become a styled result, and how
 * a code is laid over every frame of a GIF. Each test points the process-wide resource bundle at a
 * temporary folder and writes the template JSON and pictures it needs there. styleCreatedCode
 * answers Failed with a message, Animated with the template but no picture, or Still with a
 * finished picture. Pictures and decoded GIF frames are scanned back, so styling that spoils the
 * code fails the test.
 */
#include "qrcreate/CreateQRStyle.h"
#include "qrcreate/AnimatedQRComposer.h"
#include "support/QrRead.h"
#include "templates/AnimatedRenderer.h"

#include "components/GifCodec.h"
#include "platform/DisplayScale.h"
#include "platform/ResourceBundle.h"
#include "support/LogCapture.h"
#include "templates/TemplateManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A small bundle of its own: template files and pictures written per test.
class CreateBundle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ResourceBundle::setMainRoot(dir_.path());
    }
    // The root is global state and must be reset here: dir_ deletes its folder when the fixture is
    // destroyed, right after this, and later tests would look into a missing folder.
    void TearDown() override { ResourceBundle::setMainRoot(QString()); }

    void writeFile(const QString& relative, const QByteArray& bytes) {
        const QString path = dir_.filePath(relative);
        // Opening a file for writing does not create its parent folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void writePng(const QString& relative, QSize size, QColor color) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        QDir().mkpath(QFileInfo(dir_.filePath(relative)).path());
        ASSERT_TRUE(image.save(dir_.filePath(relative), "PNG"));
    }

    QTemporaryDir dir_;
};

TEST_F(CreateBundle, UnknownTemplateAsksForAnother) {
    // The bundle is empty, so no data100017.json can be found.
    const CreateQRStyleResult result = styleCreatedCode("hello", 100017);
    EXPECT_EQ(result.outcome, CreateQRStyleResult::Outcome::Failed);
    EXPECT_EQ(result.message, "Failed to load template");
}

TEST_F(CreateBundle, AnimatedTemplateIsHandedOnWithoutDrawing) {
    // A template is looked up as "data", its number and ".json". The GIF itself is never written,
    // so the name alone marks the template as animated.
    writeFile("data900002.json", R"({"id": 900002, "background": {"picName": "t/Snow.GIF"}})");
    const CreateQRStyleResult result = styleCreatedCode("hello", 900002);
    ASSERT_EQ(result.outcome, CreateQRStyleResult::Outcome::Animated);
    ASSERT_TRUE(result.templ.has_value());
    EXPECT_EQ(result.templ->background->picName, "t/Snow.GIF");
    EXPECT_TRUE(result.image.isNull());
}

TEST_F(CreateBundle, StillCodeScansWithClearBackgroundAndQuietLookup) {
    // The logo is named with another extension and a folder: only logos/badge.png is found.
    writePng("logos/badge.png", {64, 64}, Qt::yellow);
    // The first two of the eight hex digits are the alpha, so 00 gives the clear corner checked
    // below.
    writeFile("data900001.json", R"({
        "background": {"color": "#00FFFFFF"},
        "foreground": {"startColor": "#8B0000", "endColor": "00008B"},
        "logo": {"picName": "logos/badge.webp"}})");
    // Accented letters show that text beyond ASCII survives encoding and scanning.
    const QString payload = QStringLiteral("WIFI:T:WPA;S:Café;P:mañana;;");
    LogCapture log;
    const CreateQRStyleResult result = styleCreatedCode(payload, 900001);
    ASSERT_EQ(result.outcome, CreateQRStyleResult::Outcome::Still);
    EXPECT_EQ(result.image.size(), QSize(300, 300));
    EXPECT_EQ(qAlpha(result.image.pixel(0, 0)), 0);
    // The logo sits in the middle of the code.
    const QColor centre = result.image.pixelColor(150, 150);
    // Pure yellow is (255, 255, 0); the bounds leave room for changes from scaling the logo.
    EXPECT_GT(centre.red(), 200);
    EXPECT_GT(centre.green(), 200);
    EXPECT_LT(centre.blue(), 60);
    EXPECT_EQ(readQr(result.image), payload);
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("Looking for image") || line.contains("PNG file"))
            << line.toStdString();
}

TEST_F(CreateBundle, FramedCodeFillsTheFrameRectangle) {
    writePng("frames/card.png", {200, 260}, QColor(20, 90, 60));
    // As shares of the 200 by 260 picture, the rectangle runs from 20 to 180 across and from 26 to
    // 182 down, 160 by 156.
    writeFile("data900003.json", R"({
        "frame": {"picName": "frames/card.png", "frameLeft": 0.1, "frameTop": 0.1,
                  "frameRight": 0.9, "frameBottom": 0.7}})");
    const CreateQRStyleResult result = styleCreatedCode("https://example.com/a?b=c", 900003);
    ASSERT_EQ(result.outcome, CreateQRStyleResult::Outcome::Still);
    const double scale = DisplayScale::scale();
    // The result takes the frame's size times the display scale: at a scale of 2 it is 400 by 520.
    EXPECT_EQ(result.image.size(), (QSizeF(200, 260) * scale).toSize());
    // This point lies outside the code's rectangle, so the frame must show through unchanged.
    EXPECT_EQ(result.image.pixelColor(QPoint(2, 2)), QColor(20, 90, 60));
    EXPECT_EQ(readQr(result.image), "https://example.com/a?b=c");
}

TEST_F(CreateBundle, PayloadTooLongForAnyCodeIsReported) {
    // An empty object is a loadable template, so the failure can come only from the payload's 4000
    // characters, more than any QR code holds.
    writeFile("data900004.json", "{}");
    LogCapture log;
    const CreateQRStyleResult result = styleCreatedCode(QString(4000, QLatin1Char('x')), 900004);
    EXPECT_EQ(result.outcome, CreateQRStyleResult::Outcome::Failed);
    EXPECT_EQ(result.message, "Failed to generate QR code");
    bool reported = false;
    for (const QString& line : log.lines())
        reported = reported || line.startsWith("Error generating QR code: ");
    EXPECT_TRUE(reported) << log.lines().join('\n').toStdString();
}

// Makes one solid frame per colour, each with a delay of 50.
std::vector<GifFrame> plainFrames(const std::vector<QColor>& colors, QSize size) {
    std::vector<GifFrame> frames;
    for (const QColor& color : colors) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        frames.push_back({image, 50});
    }
    return frames;
}

TEST_F(CreateBundle, AnimatedGifKeepsEveryFrameWithTheCodeOverIt) {
    const auto background =
        GifCodec::encode(plainFrames({QColor(250, 240, 200), QColor(200, 230, 250),
                                      QColor(230, 250, 210), QColor(250, 220, 230)},
                                     {240, 240}));
    ASSERT_TRUE(background.has_value());
    writeFile("template/glow.gif", *background);
    writeFile("data900005.json", R"({"background": {"picName": "template/glow.gif"}})");
    const auto templ = TemplateManager::shared().loadTemplate(900005);
    ASSERT_TRUE(templ.has_value());

    const QString payload = QStringLiteral("Grüße 🚀");
    QString error;
    const auto gif = AnimatedQRComposer::composeGif(payload, *templ, &error);
    ASSERT_TRUE(gif.has_value()) << error.toStdString();
    const auto info = GifCodec::inspect(*gif);
    ASSERT_TRUE(info.has_value());
    // Zero is the GIF convention for looping without end.
    EXPECT_EQ(info->loopCount, 0);
    // The source frames carry 50, so the composer sets its own delay instead of copying theirs.
    EXPECT_EQ(info->delaysMs, (std::vector<int>{100, 100, 100, 100}));
    const auto frames = GifCodec::decode(*gif);
    ASSERT_TRUE(frames.has_value());
    ASSERT_EQ(frames->size(), 4u);
    // Every frame is scanned, since a code drawn only on the first would pass a check of one.
    for (const GifFrame& frame : *frames) {
        EXPECT_EQ(frame.image.size(), AnimatedRenderer::resultFrameSize(QSizeF(240, 240)));
        EXPECT_EQ(readQr(frame.image), payload);
    }
}

TEST_F(CreateBundle, MissingBackgroundAnimationIsAnError) {
    Template templ;
    // Built by hand, as no loading is involved; the error has to name the absent file.
    templ.background = Background{std::nullopt, QStringLiteral("template/none.gif")};
    QString error;
    EXPECT_FALSE(AnimatedQRComposer::composeGif("x", templ, &error).has_value());
    EXPECT_TRUE(error.contains("none.gif")) << error.toStdString();
}

} // namespace
