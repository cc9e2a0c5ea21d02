/*
 * Checks how LottieView turns a file's frame rate into a timer interval and a frame step. The
 * animation is built as JSON with the rate pasted in as text, so fractions and huge exponents can
 * be tried as easily as plain numbers.
 */
#include "components/LottieView.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

namespace {

// One red square that crosses the view in 60 frames, played at `fps`.
QByteArray lottie(const QString& fps) {
    return QStringLiteral(R"({"v":"5.7.0","fr":%1,"ip":0,"op":60,"w":100,"h":100,"layers":[
        {"ty":4,"ind":1,"ip":0,"op":60,"st":0,"ks":{
          "p":{"a":1,"k":[{"t":0,"s":[0,50]},{"t":60,"s":[100,50]}]},
          "a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}},
         "shapes":[{"ty":"rc","p":{"a":0,"k":[0,0]},"s":{"a":0,"k":[20,20]},"r":{"a":0,"k":0}},
                   {"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100}}]}]})")
        .arg(fps)
        .toUtf8();
}

TEST(LottieView, PlaysBetweenOneAndSixtyFramesASecondWhateverTheFileAsks) {
    struct Case {
        QString fps;
        int intervalMs;
    };
    // The interval is 1000 divided by the rate, rounded, with the rate held between 1 and 60: 24
    // gives 41.67, so 42; 240 counts as 60 and gives 17; 0.25 counts as 1 and gives 1000.
    const Case cases[] = {
        {"30", 33}, {"60", 17}, {"24", 42}, {"240", 17}, {"100000", 17}, {"0.25", 1000},
        {"1e300", 33}, // past what the player reads (infinite): the usual 30
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps.toStdString());
        LottieView view;
        ASSERT_TRUE(view.loadData(lottie(c.fps), QStringLiteral("fps") + c.fps));
        ASSERT_EQ(view.frameCount(), 60);
        view.play();
        EXPECT_TRUE(view.isPlaying());
        EXPECT_EQ(view.frameIntervalMs(), c.intervalMs);
    }
}

TEST(LottieView, AFileFasterThanTheScreenSkipsFramesToKeepItsSpeed) {
    LottieView view;
    ASSERT_TRUE(view.loadData(lottie("240"), QStringLiteral("fps240")));
    view.play();
    // At 240 / 60 = 4 frames a tick, frame 8 is two ticks in. A late look that finds a later frame
    // is fine, as the check below asks only for a multiple of 4.
    ASSERT_TRUE(waitUntil([&] { return view.currentFrame() >= 8; }));
    EXPECT_EQ(view.currentFrame() % 4, 0) << "four frames a tick at 60 ticks a second";
    view.stop();
}

} // namespace
