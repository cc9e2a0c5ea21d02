/*
 * Turns templates of the shipped pack into pictures, reads them back with the readers in
 * kQrReaders and lists what failed. The main test makes one job per template and text, plus one
 * for the gallery picture, and runs them on a thread pool. There scan() fills a Reading, passes()
 * judges it, and describe() and printSummary() put it into words. The workers share their result
 * containers under one mutex. A second test proves that the readers can say no, and a disabled one
 * draws contact sheets. The fixture must point the main bundle at the pack before templates are
 * loaded.
 */
#include "RendererFixture.h"
#include "components/GifCodec.h"
#include "components/StyledQR.h"
#include "qrcreate/AnimatedQRComposer.h"
#include "qrcreate/CreateQRStyle.h"
#include "qrcreate/QRPayload.h"
#include "qrcreate/TemplateCategories.h"
#include "support/Sweep.h"
#include "templates/StyledRenderer.h"
#include "templates/TemplateManager.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>
#include <array>
#include <iostream>
#include <map>

// Every shipped template has to give a code that every phone reads: each still one, with
// the texts people put in codes, read back byte for byte by two unrelated decoders; each
// animated one in most frames of the GIF the user saves.
class PackScan : public ::testing::Test {
protected:
    void SetUp() override {
        const QString shipped = QStringLiteral(VELUNOR_TEST_BUNDLE);
        // One known data file stands for the whole pack. The skip returns from SetUp() before the
        // root is changed, and GoogleTest then leaves out the test body.
        if (!QFile::exists(shipped + QStringLiteral("/data100001.json")))
            GTEST_SKIP() << "the template pack has not been generated into "
                         << shipped.toStdString();
        ResourceBundle::setMainRoot(shipped);
    }
    void TearDown() override { ResourceBundle::setMainRoot(QString()); }
};

namespace {

struct Payload {
    const char* name;
    QString text;
};

// A short address, a contact card (non-ASCII name, so UTF-8 bytes) and a long text that
// needs a code with small modules.
const std::array<Payload, 3>& payloads() {
    static const std::array<Payload, 3> all = [] {
        QString long300 = QStringLiteral(
            "Velunor keeps your codes readable: this paragraph is a long message of exactly "
            "three hundred bytes, the kind people paste into a code for a menu, an event or a "
            "note. ");
        // The paragraph has 166 characters, so one doubling gives 332 and the cut below leaves
        // 300. The text is plain ASCII, so 300 characters are also 300 UTF-8 bytes.
        while (long300.size() < 300)
            long300 += long300;
        long300.truncate(300);
        return std::array<Payload, 3>{
            Payload{"web address", QStringLiteral("https://velunor.app/menu")},
            Payload{"contact card",
                    vCardPayload(QStringLiteral("Ana López"), QStringLiteral("+34600123456"),
                                 QStringLiteral("Calle 1"), QStringLiteral("ana@example.com"))},
            Payload{"300-byte text", long300}};
    }();
    return all;
}

// The lowest share of an animation's frames that each reader must read. With 6 frames, 5 read
// (0.83) pass and 4 read (0.67) fail.
constexpr double kMinFrameShare = 0.8;

// How one template fared with one payload: for a still picture 1 or 0 per reader, for an
// animation the share of frames each reader reads.
struct Reading {
    qint64 number = 0;
    std::size_t payload = 0;
    bool animated = false;
    // Indexed like kQrReaders. It stays at zero when problem is set, so a picture that could not
    // be made counts as unread in the summary.
    std::array<double, kQrReaders.size()> share{};
    QString problem; // the picture could not be made
};

// For each reader, the fraction of the pictures whose decoded bytes equal the text's UTF-8 bytes.
// A still passes through as a list of one, which makes its share exactly 0 or 1.
std::array<double, kQrReaders.size()> shares(const std::vector<QImage>& pictures,
                                             const QString& text) {
    std::array<double, kQrReaders.size()> out{};
    // Without pictures the division below would be by zero; the zero shares returned here fail
    // passes().
    if (pictures.empty())
        return out;
    const QByteArray expected = text.toUtf8();
    for (std::size_t r = 0; r < kQrReaders.size(); ++r) {
        int read = 0;
        // A reader that finds no code returns an empty optional, which equals no byte array, so
        // "not found" and "wrong bytes" both add 0.
        for (const QImage& picture : pictures)
            read += readQrBytes(picture, kQrReaders[r]) == expected;
        out[r] = double(read) / double(pictures.size());
    }
    return out;
}

// Makes the picture the way its kind is made for the user and measures it. A failure to make it
// goes into problem instead of ending the test, so the other jobs still report.
Reading scan(qint64 number, const Template& t, std::size_t payload) {
    Reading reading{number, payload, isAnimated(t), {}, {}};
    const QString& text = payloads()[payload].text;
    if (!reading.animated) {
        const CreateQRStyleResult created = styleCreatedCode(text, t);
        if (created.outcome != CreateQRStyleResult::Outcome::Still)
            reading.problem = QStringLiteral("no picture (%1)").arg(created.message);
        else
            reading.share = shares({created.image}, text);
        return reading;
    }
    QString error;
    const std::optional<QByteArray> gif = AnimatedQRComposer::composeGif(text, t, &error);
    // The frames are taken from the encoded GIF, not from the composer, so whatever the encoding
    // does to the colours is part of what the readers must cope with.
    const auto written = gif ? GifCodec::decode(*gif) : std::nullopt;
    if (!written || written->empty()) {
        reading.problem = QStringLiteral("no GIF (%1)").arg(error);
        return reading;
    }
    std::vector<QImage> frames;
    for (const GifFrame& frame : *written)
        frames.push_back(frame.image);
    reading.share = shares(frames, text);
    return reading;
}

// The gallery shows each still template's own number in its style.
QString scanGalleryPreview(qint64 number, const Template& t) {
    // Returns an empty string when each reader reads the template's number, otherwise the reason.
    // The caller puts the template number in front.
    const auto preview =
        StyledRenderer::render(RenderProfile::galleryPreload(), t, number, QString::number(number));
    if (!preview.result)
        return QStringLiteral("gallery preview: no picture (%1)").arg(preview.error);
    QStringList unread;
    for (QrReader reader : kQrReaders)
        if (readQrBytes(preview.result->image, reader) != QByteArray::number(number))
            unread << QString::fromLatin1(qrReaderName(reader));
    if (!unread.isEmpty())
        return QStringLiteral("gallery preview not read by ") + unread.join(QStringLiteral(", "));
    return {};
}

// Each reader has to reach the limit by itself: shares of 1.0 and 0.7 fail an animation although
// their mean is 0.85.
bool passes(const Reading& r) {
    const double needed = r.animated ? kMinFrameShare : 1.0;
    return r.problem.isEmpty() &&
           std::all_of(r.share.begin(), r.share.end(), [&](double s) { return s >= needed; });
}

QString describe(const Reading& r) {
    QString line = QStringLiteral("%1 %2: ").arg(r.number).arg(payloads()[r.payload].name);
    if (!r.problem.isEmpty())
        return line + r.problem;
    QStringList parts;
    for (std::size_t i = 0; i < kQrReaders.size(); ++i)
        parts << QStringLiteral("%1 %2 %")
                     .arg(qrReaderName(kQrReaders[i]))
                     .arg(std::lround(r.share[i] * 100));
    return line + parts.join(QStringLiteral(", "));
}

// Per payload and reader: stills read, and the lowest and mean frame share of animations.
void printSummary(const std::vector<Reading>& readings) {
    // Gallery jobs leave no Reading, so these figures cover just the texts in payloads().
    for (std::size_t p = 0; p < payloads().size(); ++p)
        for (std::size_t r = 0; r < kQrReaders.size(); ++r) {
            int stills = 0, stillsRead = 0, animations = 0;
            double lowest = 1, sum = 0;
            for (const Reading& reading : readings) {
                if (reading.payload != p)
                    continue;
                if (reading.animated) {
                    ++animations;
                    lowest = std::min(lowest, reading.share[r]);
                    sum += reading.share[r];
                } else {
                    ++stills;
                    stillsRead += reading.share[r] >= 1.0;
                }
            }
            std::cout << payloads()[p].name << ", " << qrReaderName(kQrReaders[r]) << ": "
                      << stillsRead << " of " << stills << " stills; animated frames read "
                      << std::lround(lowest * 100) << " % at least, "
                      << std::lround(animations ? sum / animations * 100 : 0) << " % on average\n";
        }
}

} // namespace

TEST_F(PackScan, EveryTemplateScansInEveryReader) {
    // Under a sanitizer a different part of the pack each run (the whole pack takes minutes).
    std::vector<qint64> stills, animations;
    // The number decides which sample a template is drawn from, so that both kinds are
    // represented. How it is then scanned depends on isAnimated(), not on the number.
    for (qint64 number : TemplateManager::shared().allTemplateIDs)
        (number >= 200000 ? animations : stills).push_back(number);
    std::vector<qint64> numbers = Sweep::sample(stills, 8, 4, "still templates");
    for (qint64 number : Sweep::sample(animations, 4, 2, "animated templates"))
        numbers.push_back(number);
    struct Job {
        qint64 number;
        std::size_t payload; // payloads().size() stands for the gallery preview
    };
    std::vector<Job> jobs;
    for (qint64 number : numbers)
        for (std::size_t p = 0; p <= payloads().size(); ++p)
            jobs.push_back({number, p});

    // Guards readings, failures and loaded, which the workers fill in whatever order they finish.
    QMutex mutex;
    std::vector<Reading> readings;
    QStringList failures;
    std::map<qint64, bool> loaded;
    // Half the machine: the scan is long, and other tests run beside it.
    QThreadPool pool;
    // A machine with 16 threads uses 8 here, and a small one still gets 2.
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    // The call blocks until the last job is done. That keeps the locals captured by reference
    // alive for the workers and lets the code after it read them without the lock.
    QtConcurrent::blockingMap(&pool, jobs, [&](const Job& job) {
        const std::optional<Template> t = TemplateManager::shared().loadTemplate(job.number);
        QString problem;
        std::optional<Reading> reading;
        if (!t)
            problem = QStringLiteral("%1: does not load").arg(job.number);
        else if (job.payload < payloads().size())
            reading = scan(job.number, *t, job.payload);
        else if (!isAnimated(*t))
            if (const QString preview = scanGalleryPreview(job.number, *t); !preview.isEmpty())
                problem = QStringLiteral("%1: %2").arg(job.number).arg(preview);
        // Taken after the slow work, so that rendering and decoding run in parallel and just the
        // bookkeeping waits its turn.
        QMutexLocker lock(&mutex);
        // The jobs of one template write the same key, so the map ends up with one entry per
        // template number.
        loaded[job.number] = t.has_value();
        if (!problem.isEmpty())
            failures << problem;
        if (reading) {
            if (!passes(*reading))
                failures << describe(*reading);
            readings.push_back(*reading);
        }
    });
    printSummary(readings);
    // A template that does not load is reported with the same words by each of its four jobs.
    // Sorting then gives a stable list whatever order the threads finished in.
    failures.removeDuplicates();
    failures.sort();
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " problems:\n"
                                    << failures.join('\n').toStdString();
    // Counts the templates that were visited, loaded or not; a failed load shows up in failures
    // above.
    EXPECT_EQ(loaded.size(), numbers.size());
}

// The scan above must be able to fail: a code is read byte for byte, and a code with too
// much of it covered is read by neither reader.
TEST(PackScanReaders, ReadExactBytesAndMissCoveredCodes) {
    const QString card = payloads()[1].text;
    // Draws the text as a 300-pixel code with a white square over its middle. The covered value is
    // a fraction of the side, not of the area: 0.5 paints from 75 to 225 in both directions, a
    // quarter of the picture, and 0 paints nothing.
    auto code = [](const QString& text, double covered) {
        const auto doc = StyledQR::Document::create(text, StyledQR::ErrorCorrection::H);
        EXPECT_TRUE(doc);
        QImage image = doc ? doc->render(QSize(300, 300)).value_or(QImage()) : QImage();
        QPainter painter(&image);
        const double side = 300 * covered;
        painter.fillRect(QRectF(150 - side / 2, 150 - side / 2, side, side), Qt::white);
        return image;
    };
    const struct {
        const char* what;
        QImage picture;
        bool found; // each reader finds a code
        bool read;  // and it holds exactly the card's bytes
    } cases[] = {
        {"clean code", code(card, 0), true, true},
        {"the name without its accent",
         code(QString(card).replace(QStringLiteral("ó"), QStringLiteral("o")), 0), true, false},
        {"half of it covered", code(card, 0.5), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(everyReaderReads(c.picture, card), c.read) << c.what;
        for (QrReader reader : kQrReaders)
            EXPECT_EQ(readQrBytes(c.picture, reader).has_value(), c.found)
                << c.what << ", " << qrReaderName(reader);
    }
    // Compares text instead of bytes, so the accented letter also has to survive the conversion to
    // QString.
    EXPECT_EQ(readQrWith(QrReader::Zbar, code(card, 0)), card);
}

// Not a check: draws a contact sheet of every category, once as the gallery shows the
// templates and once with a contact card made on the create screen, into the folder named
// by VELUNOR_SHEETS (default /tmp/velunor-sheets), to look the pack over. Run with
// --gtest_also_run_disabled_tests --gtest_filter='*ContactSheets*'.
TEST_F(PackScan, DISABLED_ContactSheets) {
    const QString folder =
        qEnvironmentVariable("VELUNOR_SHEETS", QStringLiteral("/tmp/velunor-sheets"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto categories = loadTemplateCategories();
    ASSERT_TRUE(categories && !categories->empty());

    constexpr int kTile = 180, kLabel = 18, kColumns = 8, kGap = 8;
    // Makes one tile's picture. A null image means it could not be made; the sheet then shows the
    // number under an empty tile.
    auto picture = [](qint64 number, bool card) -> QImage {
        const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
        if (!t)
            return {};
        const QString text = card ? payloads()[1].text : QString::number(number);
        if (!isAnimated(*t)) {
            if (card)
                return styleCreatedCode(text, *t).image;
            const auto preview =
                StyledRenderer::render(RenderProfile::galleryPreload(), *t, number, text);
            return preview.result ? preview.result->image : QImage();
        }
        // An animated template goes through the GIF in both rounds and is shown by its first
        // frame.
        const auto gif = AnimatedQRComposer::composeGif(text, *t);
        const auto frames = gif ? GifCodec::decode(*gif) : std::nullopt;
        return frames && !frames->empty() ? frames->front().image : QImage();
    };
    for (const bool card : {false, true}) {
        for (const TemplateCategory& category : *categories) {
            const auto& numbers = category.templates;
            // blockingMapped keeps the order of its input, so pictures[i] belongs to numbers[i]
            // although the work runs in parallel.
            const std::vector<QImage> pictures = QtConcurrent::blockingMapped<std::vector<QImage>>(
                numbers, [&](qint64 n) { return picture(n, card); });
            // Rounds up: 17 templates give (17 + 7) / 8 = 3 rows. The sheet is then 1512 pixels
            // wide and 626 high.
            const int rows = int(numbers.size() + kColumns - 1) / kColumns;
            QImage sheet(kColumns * (kTile + kGap) + kGap, rows * (kTile + kLabel + kGap) + kGap,
                         QImage::Format_RGB32);
            sheet.fill(QColor("#E9E9EC"));
            QPainter painter(&sheet);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                // The index runs along the rows. Tile 9 lands in column 1 of row 1, at x = 8 + 188
                // = 196 and y = 8 + 206 = 214.
                const QRect tile(kGap + int(i % kColumns) * (kTile + kGap),
                                 kGap + int(i / kColumns) * (kTile + kLabel + kGap), kTile, kTile);
                const QImage& p = pictures[i];
                if (!p.isNull()) {
                    // Fits the picture into the tile without distortion: 400 by 500 becomes 144 by
                    // 180, centred by the rectangle below.
                    const QSizeF size = QSizeF(p.size()).scaled(tile.size(), Qt::KeepAspectRatio);
                    painter.drawImage(
                        QRectF(tile.center() - QPointF(size.width(), size.height()) / 2, size), p);
                }
                painter.setPen(Qt::black);
                painter.drawText(QRect(tile.left(), tile.bottom(), kTile, kLabel), Qt::AlignCenter,
                                 QString::number(numbers[i]));
            }
            painter.end();
            const QString name =
                QStringLiteral("%1/%2-%3.png")
                    .arg(folder, card ? QStringLiteral("card") : QStringLiteral("gallery"))
                    .arg(category.id, 2, 10, QLatin1Char('0'));
            EXPECT_TRUE(sheet.save(name)) << name.toStdString();
            std::cout << name.toStdString() << ": " << category.name.toStdString() << "\n";
        }
    }
}
