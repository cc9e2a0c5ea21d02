/*
 * Checks an animation held as GIF bytes and the view that plays it. The tests build small GIFs,
 * decode them through AnimatedImage::fromGif, which applies size limits and an integrity level,
 * and hand the result to an AnimatedImageView. The view is judged by the frames it reports, by the
 * colour in the middle of what it shows and by when it says it has finished. Playing depends on a
 * running event loop, so those tests wait or spin instead of sleeping.
 */
#include "components/AnimatedImage.h"
#include "ImageTestUtil.h"
#include "components/AnimatedImageView.h"
#include "support/OversizedPictures.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

namespace {

const QColor kColours[] = {QColor(220, 20, 20), QColor(20, 160, 20), QColor(20, 20, 220),
                           QColor(200, 200, 20)};

// Frames of one flat colour each, so any frame can be told apart by one pixel.
QByteArray flatGif(int frames, int delayMs, int loopCount = 0, QSize size = QSize(40, 40)) {
    std::vector<GifFrame> list;
    for (int i = 0; i < frames; ++i) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Colours repeat after four frames: frame 4 looks like frame 0.
        image.fill(kColours[i % 4]);
        list.push_back(GifFrame{image, delayMs});
    }
    GifWriteOptions options;
    options.loopCount = loopCount;
    return GifCodec::encode(list, options).value_or(QByteArray());
}

// Compares the middle pixel exactly, so it relies on flat colours coming through the GIF palette
// unchanged. -1 means a colour outside the four, such as a blend.
int frameIndexOf(const QImage& image) {
    const QColor c = image.pixel(image.width() / 2, image.height() / 2);
    for (int i = 0; i < 4; ++i)
        if (c == kColours[i])
            return i;
    return -1;
}

TEST(AnimatedImage, MadeFromGifBytes) {
    QString error;
    auto image = AnimatedImage::fromGif(flatGif(3, 70, 4), 0.8, &error);
    ASSERT_TRUE(image) << error.toStdString();
    EXPECT_EQ(image->frameCount(), 3);
    EXPECT_EQ(image->size(), QSize(40, 40));
    EXPECT_EQ(image->loopCount(), 4);
    EXPECT_EQ(image->delayMs(1), 70);
    EXPECT_EQ(frameIndexOf(image->frame(2)), 2);
    EXPECT_TRUE(image->frame(3).isNull());
    EXPECT_TRUE(image->frame(-1).isNull());
    EXPECT_EQ(image->data(), flatGif(3, 70, 4));
}

TEST(AnimatedImage, IntegrityLevelDecidesOverDamagedFiles) {
    const QByteArray whole = flatGif(5, 50);
    const QByteArray cut = whole.left(whole.size() - 8); // inside the fifth frame
    QString error;
    EXPECT_FALSE(AnimatedImage::fromGif(cut, 1.0, &error));
    EXPECT_FALSE(error.isEmpty());
    // Four whole frames of five are 0.8, which just reaches the level asked for.
    auto tolerated = AnimatedImage::fromGif(cut, 0.8);
    ASSERT_TRUE(tolerated);
    EXPECT_EQ(tolerated->frameCount(), 4);
    EXPECT_FALSE(AnimatedImage::fromGif(QByteArray("GIF89a nonsense"), 0.8, &error));
}

TEST(AnimatedImage, PlayersWaitAtLeastATenthForUntimedFrames) {
    // Stored delays of 0 and 10 ms are shown as 100, while 20 ms is kept.
    const std::pair<int, int> cases[] = {{0, 100}, {10, 100}, {20, 20}, {500, 500}};
    for (auto [stored, shown] : cases) {
        auto image = AnimatedImage::fromGif(flatGif(2, stored));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->displayDelayMs(0), shown) << "stored " << stored;
    }
}

TEST(AnimatedImage, RefusesAnimationsPastTheLimitsBeforeDecodingThem) {
    struct Case {
        QSize canvas;
        int frames;
        QString problem; // empty: within the limits
    };
    // 8 frames of 2048 x 2048 are exactly 33554432 pixels and pass; a ninth goes over. The
    // 10000-frame case is over in pixels too, yet the frame count is what gets reported.
    const Case cases[] = {
        {QSize(100, 100), 10000, "10000 frames (at most 500)"},
        {QSize(2, 2), 501, "501 frames (at most 500)"},
        {QSize(2, 2), 500, ""},
        {QSize(2049, 16), 1, "2049 x 16 pixels (at most 2048 a side)"},
        {QSize(16, 2049), 1, "16 x 2049 pixels (at most 2048 a side)"},
        {QSize(2048, 2048), 9,
         "9 frames of 2048 x 2048 pixels, 37748736 pixels in all (at most 33554432)"},
        {QSize(2048, 2048), 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.canvas.width() << "x"
                                        << c.canvas.height());
        const QByteArray gif = gifOfFrames(c.canvas, c.frames);
        EXPECT_EQ(AnimatedImage::limitProblem(gif), c.problem);
        QString error;
        // Frames at the pixel limit pass limitProblem but are not decoded here; 500 frames of 2 x
        // 2 make 2000 pixels and are. The qint64 comes first so that the product is computed in 64
        // bits.
        const bool cheapToDecode = qint64(c.canvas.width()) * c.canvas.height() * c.frames < 1e6;
        if (!c.problem.isEmpty()) {
            EXPECT_FALSE(AnimatedImage::fromGif(gif, 1.0, &error));
            EXPECT_EQ(error, "The GIF is too large: " + c.problem);
        } else if (cheapToDecode) {
            const auto image = AnimatedImage::fromGif(gif, 1.0, &error);
            ASSERT_TRUE(image) << error.toStdString();
            EXPECT_EQ(image->frameCount(), c.frames);
        }
    }
    // Bytes that are no GIF are left to the decoder to describe.
    EXPECT_EQ(AnimatedImage::limitProblem("\x89PNG\r\n"), QString());
}

class AnimatedImageViewTest : public ::testing::Test {
protected:
    AnimatedImageView view;
    std::vector<int> shown;
    bool finished = false;

    void SetUp() override {
        view.resize(120, 120);
        // Connected before the view is shown or given a picture, so shown and finished miss
        // nothing.
        QObject::connect(&view, &AnimatedImageView::frameChanged,
                         [this](int i) { shown.push_back(i); });
        QObject::connect(&view, &AnimatedImageView::finished, [this] { finished = true; });
        view.show();
    }
};

TEST_F(AnimatedImageViewTest, ReportsWhatItShowsAndShowsAGivenFrame) {
    EXPECT_FALSE(view.animatedImage());
    EXPECT_EQ(view.frameCount(), 0);
    auto image = AnimatedImage::fromGif(flatGif(4, 40), 0.8);
    view.setAnimatedImage(image, -1);
    EXPECT_EQ(view.animatedImage(), image);
    EXPECT_EQ(view.frameCount(), 4);
    EXPECT_EQ(frameIndexOf(view.currentImage()), 0);

    for (int i : {3, 1, 2, 0}) {
        EXPECT_TRUE(view.showFrame(i));
        spin(10);
        EXPECT_EQ(frameIndexOf(view.currentImage()), i);
    }
    // A refused index leaves the current frame alone, here the 0 that the loop ended on.
    EXPECT_FALSE(view.showFrame(4));
    EXPECT_FALSE(view.showFrame(-1));
    EXPECT_EQ(view.currentFrame(), 0);

    QImage still(10, 10, QImage::Format_ARGB32_Premultiplied);
    still.fill(Qt::white);
    view.setImage(still);
    EXPECT_FALSE(view.animatedImage());
    EXPECT_EQ(view.frameCount(), 0);
    EXPECT_EQ(view.currentImage(), still);
}

TEST_F(AnimatedImageViewTest, PlaysFrameAfterFrameAndHonoursItsLoopCount) {
    struct Case {
        int viewLoops;
        int fileLoops;
        std::vector<int> expected;
    };
    // A view count is the number of plays, a file count the number of repeats after the first
    // play, and a view count of 0 defers to the file. Frame 0 is already showing at the start, so
    // two plays of three frames report 1, 2, 0, 1, 2.
    const Case cases[] = {
        {1, 0, {1, 2}},
        {2, 0, {1, 2, 0, 1, 2}},
        {0, 1, {1, 2, 0, 1, 2}}, // as the file says: one repeat
        {0, -1, {1, 2}},         // no loop extension: once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.viewLoops << ", file " << c.fileLoops);
        // The view lives on from case to case, so the record of the last one has to go.
        shown.clear();
        finished = false;
        view.setAnimatedImage(AnimatedImage::fromGif(flatGif(3, 20, c.fileLoops)), c.viewLoops);
        view.startAnimating();
        ASSERT_TRUE(waitUntil([&] { return finished; }));
        EXPECT_EQ(shown, c.expected);
        EXPECT_FALSE(view.isAnimating());
        EXPECT_EQ(view.currentFrame(), 2) << "the last frame stays";
    }
}

TEST_F(AnimatedImageViewTest, LoopsForeverAndPausesWhileHidden) {
    view.setAnimatedImage(AnimatedImage::fromGif(flatGif(3, 20, 1)),
                          AnimatedImageView::kLoopForever);
    view.startAnimating();
    // The file's one repeat would stop after 5 changes, so 10 show that the view's own setting
    // wins.
    ASSERT_TRUE(waitUntil([&] { return shown.size() >= 10; }));
    EXPECT_TRUE(view.isAnimating());
    EXPECT_FALSE(finished);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], int((i + 1) % 3));

    view.hide();
    const size_t before = shown.size();
    // Five frame delays long, enough for a running animation to move on.
    spin(100);
    EXPECT_EQ(shown.size(), before);
    view.show();
    EXPECT_TRUE(waitUntil([&] { return shown.size() > before; }));
}

TEST_F(AnimatedImageViewTest, DrawsThePictureAspectFit) {
    QImage square(50, 50, QImage::Format_ARGB32_Premultiplied);
    square.fill(kColours[2]);
    view.resize(200, 100);
    view.setImage(square);
    QImage drawn(view.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // Without DrawWindowBackground the strips beside the picture stay transparent.
    view.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // 50 x 50 fits 200 x 100 at double size, covering x from 50 to 150: (52, 2) lies just inside,
    // (20, 50) in the empty strip.
    EXPECT_EQ(QColor(drawn.pixel(100, 50)), kColours[2]);
    EXPECT_EQ(QColor(drawn.pixel(52, 2)), kColours[2]);
    EXPECT_EQ(qAlpha(drawn.pixel(20, 50)), 0) << "the picture was stretched";
}

} // namespace
