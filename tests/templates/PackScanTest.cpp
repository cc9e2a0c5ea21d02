#include "RendererFixture.h"
#include "components/GifCodec.h"
#include "templates/AnimatedRenderer.h"
#include "templates/StyledRenderer.h"
#include "templates/TemplateManager.h"

#include <QFile>
#include <QMutex>
#include <QtConcurrent/QtConcurrent>

using RendererFixture::readQr;

// Every shipped template has to give a code that scans: stills through the create screen's
// and the gallery's renders, animated ones through the composed result GIF.
class PackScan : public ::testing::Test {
protected:
    void SetUp() override {
        const QString shipped = QStringLiteral(VELUNOR_TEST_BUNDLE);
        if (!QFile::exists(shipped + QStringLiteral("/data100001.json")))
            GTEST_SKIP() << "the template pack has not been generated into "
                         << shipped.toStdString();
        ResourceBundle::setMainRoot(shipped);
    }
    void TearDown() override { ResourceBundle::setMainRoot(QString()); }
};

namespace {

QString payloadFor(qint64 number) {
    return QStringLiteral("WIFI:T:WPA;S:Velunor %1;P:pass-%1;;").arg(number);
}

// What went wrong with one template; empty when it scans everywhere.
QStringList scanStill(qint64 number, const Template& t) {
    QStringList problems;
    const QString payload = payloadFor(number);
    const auto created = renderForCreate(t, payload);
    if (!created.result)
        problems << QStringLiteral("create screen: no picture (%1)").arg(created.error);
    else if (readQr(created.result->image) != payload)
        problems << QStringLiteral("create screen: does not scan");

    const auto preview =
        StyledRenderer::render(RenderProfile::galleryPreload(), t, number, QString::number(number));
    if (!preview.result)
        problems << QStringLiteral("gallery preview: no picture (%1)").arg(preview.error);
    else if (readQr(preview.result->image) != QString::number(number))
        problems << QStringLiteral("gallery preview: does not scan");
    return problems;
}

QStringList scanAnimated(qint64 number, const Template& t) {
    const auto gif = TemplateManager::shared().gifDataFromAnyLocation(*t.background->picName);
    if (!gif)
        return {QStringLiteral("background GIF not found")};
    const auto background = GifCodec::decode(*gif);
    if (!background || background->empty())
        return {QStringLiteral("background GIF does not decode")};
    const QString payload = payloadFor(number);
    const auto overlay = AnimatedRenderer::generateOverlay(payload, t);
    if (!overlay)
        return {QStringLiteral("no overlay code")};

    std::vector<QImage> frames;
    for (const GifFrame& f : *background)
        frames.push_back(f.image);
    const auto composed = makeGIFData(AnimatedRenderer::composeFrames(frames, *overlay),
                                      frames.size() * AnimatedRenderer::kFrameSeconds);
    const auto written = composed ? GifCodec::decode(*composed) : std::nullopt;
    if (!written || written->size() != frames.size())
        return {QStringLiteral("composed GIF is not the background's frames")};

    // First, middle and last frame, and a few in between for long animations.
    std::vector<size_t> picks{0, written->size() / 2, written->size() - 1};
    for (size_t i = 1; i < written->size(); i += 7)
        picks.push_back(i);
    QStringList problems;
    for (size_t i : picks)
        if (readQr((*written)[i].image) != payload)
            problems << QStringLiteral("composed frame %1 does not scan").arg(i);
    problems.removeDuplicates();
    return problems;
}

} // namespace

TEST_F(PackScan, EveryTemplateGivesACodeThatScans) {
    const std::vector<qint64>& numbers = TemplateManager::shared().allTemplateIDs;
    QMutex mutex;
    QStringList failures;
    int stills = 0, animated = 0;
    QtConcurrent::blockingMap(numbers, [&](qint64 number) {
        const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
        QStringList problems;
        bool isGif = false;
        if (!t) {
            problems << QStringLiteral("does not load");
        } else {
            isGif = isAnimated(*t);
            problems = isGif ? scanAnimated(number, *t) : scanStill(number, *t);
        }
        QMutexLocker lock(&mutex);
        ++(isGif ? animated : stills);
        for (const QString& p : problems)
            failures << QStringLiteral("%1: %2").arg(number).arg(p);
    });
    failures.sort();
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " problems:\n"
                                    << failures.join('\n').toStdString();
    EXPECT_EQ(stills + animated, int(numbers.size()));
    RecordProperty("stills", stills);
    RecordProperty("animated", animated);
}
