#include "platform/PageDetector.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Photographed-page fixtures: a page on a desk turned and tilted, under a shadow, on a
// pale desk, and in dim uneven light, with the page's true corners beside them.
TEST(PageDetector, FindsThePageCornersWithinTwoPercentOfItsSize) {
    QFile file(QStringLiteral(VELUNOR_TEST_FIXTURES "/pages/corners.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject truth = QJsonDocument::fromJson(file.readAll()).object();
    ASSERT_EQ(truth.size(), 4);
    for (auto it = truth.begin(); it != truth.end(); ++it) {
        const QImage picture(QStringLiteral(VELUNOR_TEST_FIXTURES "/pages/%1.jpg").arg(it.key()));
        ASSERT_FALSE(picture.isNull()) << it.key().toStdString();
        std::array<QPointF, 4> expected;
        double longest = 0;
        for (int i = 0; i < 4; ++i) {
            const QJsonArray point = it.value().toArray()[i].toArray();
            expected[i] = QPointF(point[0].toDouble(), point[1].toDouble());
        }
        for (int i = 0; i < 4; ++i) {
            const QPointF side = expected[i] - expected[(i + 1) % 4];
            longest = std::max(longest, std::hypot(side.x(), side.y()));
        }
        const auto found = PageDetector::detect(picture);
        ASSERT_TRUE(found) << it.key().toStdString();
        for (int i = 0; i < 4; ++i) {
            const QPointF miss = found->corners[i] - expected[i];
            EXPECT_LE(std::hypot(miss.x(), miss.y()), 0.02 * longest)
                << it.key().toStdString() << " corner " << i << " found at "
                << found->corners[i].x() << "," << found->corners[i].y();
        }
    }
}

TEST(PageDetector, FindsNothingWhereThereIsNoPage) {
    QImage desk(800, 600, QImage::Format_RGB32);
    desk.fill(QColor(120, 80, 50));
    QPainter p(&desk);
    for (int y = 0; y < 600; y += 7)
        p.fillRect(0, y, 800, 2, QColor(100, 66, 40));
    p.end();
    EXPECT_FALSE(PageDetector::detect(desk));
    EXPECT_FALSE(PageDetector::detect(QImage()));
    // A card too small to be a page (under a tenth of the picture).
    QPainter(&desk).fillRect(380, 280, 60, 80, Qt::white);
    EXPECT_FALSE(PageDetector::detect(desk));
}

TEST(PageDetector, CropStraightensTheQuadIntoAnUprightPage) {
    // A white page with a black bar across its top, drawn turned onto grey.
    QImage photo(900, 700, QImage::Format_RGB32);
    photo.fill(QColor(70, 70, 80));
    const std::array<QPointF, 4> corners = {QPointF(260, 120), QPointF(620, 160), QPointF(600, 640),
                                            QPointF(220, 600)};
    QTransform onPage;
    QTransform::quadToQuad(
        QPolygonF({QPointF(0, 0), QPointF(100, 0), QPointF(100, 140), QPointF(0, 140)}),
        QPolygonF({corners[0], corners[1], corners[2], corners[3]}), onPage);
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(onPage);
        p.fillRect(QRectF(0, 0, 100, 140), Qt::white);
        p.fillRect(QRectF(0, 0, 100, 20), Qt::black);
    }
    // The corners may come in any order.
    const auto quad = PageDetector::Quad::ordered({corners[2], corners[0], corners[3], corners[1]});
    EXPECT_EQ(quad.corners, corners);
    const QImage page = PageDetector::crop(photo, quad);
    ASSERT_FALSE(page.isNull());
    // Sized after the longer sides: 382 wide (the bottom), 482 high (the left).
    EXPECT_NEAR(page.width(), 382, 2);
    EXPECT_NEAR(page.height(), 482, 2);
    EXPECT_LT(qGray(page.pixel(page.width() / 2, page.height() / 14)), 60);     // the bar
    EXPECT_GT(qGray(page.pixel(page.width() / 2, page.height() * 3 / 4)), 200); // paper
    EXPECT_GT(qGray(page.pixel(8, page.height() / 2)), 200); // no desk left at the side
}

} // namespace
