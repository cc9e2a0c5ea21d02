/*
 * Checks where the square crop of a photo starts: around the largest face when one is found,
 * otherwise in the centre of the picture. A fixture portrait is moved or enlarged, the face search
 * runs on it, and its result is passed on to the choice of the square. The tests that need a real
 * detector are skipped without one, while the fallback is checked on any machine by pointing an
 * environment variable at a file that does not exist.
 */
#include "idphoto/FaceFinder.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A 200 × 240 portrait whose face lies within about (60..135, 30..120).
QImage portrait() {
    // Loading gives a null image when the fixture cannot be read, so a test that depends on its
    // content has to check for that first.
    return QImage(QStringLiteral(VELUNOR_TEST_FIXTURES "/portrait.jpg"));
}
// Somewhat larger than the face, since the centre of a found face is tested against it and
// detectors differ by a few pixels.
const QRect kFaceArea(55, 25, 85, 100);

// The portrait off to one side of a wider picture, as a careless framing gives.
QImage offCentre(const QImage& p, int width, int x) {
    QImage wide(width, p.height(), QImage::Format_RGB32);
    wide.fill(QColor(0xD8, 0xD4, 0xCC));
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the image is returned.
    QPainter(&wide).drawImage(x, 0, p);
    return wide;
}

// Sets an environment variable for the lifetime of the object and puts the earlier state back
// afterwards. The name is kept as a pointer, so it must outlive the object, as a string literal
// does.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const QByteArray& value) : name_(name) {
        // Whether the variable was set is kept apart from its value, because an unset and an empty
        // variable both read as empty. Both reads must come before the new value is written.
        had_ = qEnvironmentVariableIsSet(name);
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvironmentOverride() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(FaceCropTest, StartsAroundTheFaceWhenTheDetectorIsInstalled) {
    if (!FaceFinder::isAvailable())
        GTEST_SKIP() << "no face detector file (the opencv-data package) on this machine";
    const QImage p = portrait();
    ASSERT_FALSE(p.isNull());
    struct Case {
        const char* what;
        QImage picture;
        QPoint shift;
    };
    const Case cases[] = {
        {"portrait", p, {0, 0}},
        {"portrait at the left of a wide picture", offCentre(p, 640, 0), {0, 0}},
        {"portrait at the right of a wide picture", offCentre(p, 640, 440), {440, 0}},
        {"portrait enlarged",
         p.scaled(800, 960, Qt::KeepAspectRatio, Qt::SmoothTransformation),
         {}},
    };
    for (const Case& c : cases) {
        // The expected face area grows with the picture and is then shifted. Enlarged to a height
        // of 960 the factor is 960 / 240 = 4, so the area starts at (220, 100); the wide pictures
        // keep the height and so the factor 1.
        const double zoom = double(c.picture.height()) / p.height();
        const QRect face = QRect(QPointF(kFaceArea.topLeft() * zoom).toPoint(),
                                 QSizeF(kFaceArea.size() * zoom).toSize())
                               .translated(c.shift);
        const std::optional<QRect> found = FaceFinder::largestFace(c.picture);
        ASSERT_TRUE(found) << c.what;
        EXPECT_TRUE(face.contains(found->center())) << c.what;
        const QRect square = IdPhoto::initialSquare(c.picture.size(), found);
        EXPECT_TRUE(c.picture.rect().contains(square)) << c.what;
        EXPECT_EQ(square.width(), square.height());
        EXPECT_TRUE(square.contains(*found)) << c.what;
        // The square may be off the face's centre by an eighth of its side, 30 pixels for a side
        // of 240, which leaves room to keep it inside the picture when the face is near a border.
        EXPECT_LE(std::abs(square.center().x() - found->center().x()), square.width() / 8)
            << c.what;
    }
}

TEST(FaceCropTest, WithoutADetectorOrAFaceTheCentredSquareIsUsed) {
    const QImage wide = offCentre(portrait(), 640, 0);
    {
        // The override ends with this block, so the checks after it run with the machine's own
        // setting again.
        EnvironmentOverride missing("VELUNOR_FACE_CASCADE", "/nonexistent/cascade.xml");
        EXPECT_FALSE(FaceFinder::isAvailable());
        EXPECT_FALSE(FaceFinder::largestFace(wide));
    }
    QImage blank(640, 240, QImage::Format_RGB32);
    blank.fill(Qt::gray);
    // Holds with or without a detector: an even grey picture has no face, and a missing detector
    // finds none either.
    EXPECT_FALSE(FaceFinder::largestFace(blank));
    // The side is the shorter one and the rest is split evenly: (640 - 240) / 2 = 200 from the
    // left, and (300 - 100) / 2 = 100 from the top.
    EXPECT_EQ(IdPhoto::initialSquare(wide.size(), std::nullopt), QRect(200, 0, 240, 240));
    EXPECT_EQ(IdPhoto::initialSquare(QSize(100, 300), std::nullopt), QRect(0, 100, 100, 100));
    // A face near the edge still gives a square inside the picture.
    const QRect square = IdPhoto::initialSquare(QSize(640, 480), QRect(600, 0, 40, 40));
    // The face touches the top and right borders, so a larger square centred on it would stick out
    // and has to be moved back inside without losing the face.
    EXPECT_TRUE(QRect(0, 0, 640, 480).contains(square));
    EXPECT_TRUE(square.contains(QRect(600, 0, 40, 40)));
}

} // namespace
