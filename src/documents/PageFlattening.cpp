/*
 * Copies the overlays lying on a PDF view into plain values, then draws such copies onto a picture
 * of a page. snapshotOverlays reads the widgets and flattenPage works from the copies alone, so
 * the second step touches no widget. Positions arrive in view coordinates, and target scales them
 * to page points by the ratio of page size to view size.
 */
#include "PageFlattening.h"

#include "PageOverlay.h"
#include "platform/LargeImage.h"

#include <QPainter>
#include <cmath>

std::vector<OverlaySnapshot> snapshotOverlays(const QWidget* pdfView) {
    std::vector<OverlaySnapshot> list;
    if (!pdfView)
        return list;
    // children() is in stacking order, back to front.
    for (QObject* child : pdfView->children()) {
        auto* overlay = qobject_cast<PageOverlay*>(child);
        if (!overlay)
            continue;
        OverlaySnapshot s;
        s.frame = overlay->frame();
        s.center = overlay->center();
        s.angle = overlay->angle();
        const QTransform t = overlay->transform();
        // Each hypot is the length of a transformed unit axis, so rotation drops out: at scale 2
        // turned by 90 degrees, m11 is 0 and m12 is 2, which still gives 2.
        s.shownSize = QSizeF(overlay->boundsSize().width() * std::hypot(t.m11(), t.m12()),
                             overlay->boundsSize().height() * std::hypot(t.m21(), t.m22()));
        if (auto* image = qobject_cast<DraggableImageView*>(overlay)) {
            s.kind = OverlaySnapshot::Kind::Image;
            s.image = image->image();
        } else if (auto* label = qobject_cast<DraggableTextLabel*>(overlay)) {
            s.kind = OverlaySnapshot::Kind::Text;
            s.text = label->text();
            s.font = label->font();
            s.font.setUnderline(false);
            s.color = label->textColor();
            s.alignment = label->alignment();
        } else {
            // An overlay of another kind is left out of the list.
            continue;
        }
        list.push_back(s);
    }
    return list;
}

namespace {
// Where an overlay lands on the page. For an overlay that is not rotated this is its frame
// scaled by (sx, sy); a rotated one keeps its own proportions instead of being stretched
// into the box around it.
QRectF target(const OverlaySnapshot& o, double sx, double sy) {
    // With a 300 by 400 view on a 600 by 800 page, a 50 by 20 overlay centred at (100, 100)
    // becomes 100 by 40 centred at (200, 200).
    const QSizeF size(sx * o.shownSize.width(), sy * o.shownSize.height());
    const QPointF c(sx * o.center.x(), sy * o.center.y());
    return QRectF(c - QPointF(size.width() / 2, size.height() / 2), size);
}
} // namespace

QImage flattenPage(const QImage& pagePicture, QSizeF pageSize, QSizeF viewSize,
                   const std::vector<OverlaySnapshot>& overlays, double scale) {
    if (pageSize.isEmpty() || viewSize.isEmpty() || scale <= 0)
        return {};
    const QSize pixels(int(std::lround(pageSize.width() * scale)),
                       int(std::lround(pageSize.height() * scale)));
    // Opaque from the start: every pixel is covered by the white ground.
    QImage out = newLargeImage(pixels, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    // From here the painter works in page points, and the ratio turns them into pixels.
    out.setDevicePixelRatio(scale);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF page(QPointF(0, 0), pageSize);
    if (!pagePicture.isNull())
        p.drawImage(page, pagePicture);

    const double sx = pageSize.width() / viewSize.width();
    const double sy = pageSize.height() / viewSize.height();
    for (const OverlaySnapshot& o : overlays) {
        const QRectF t = target(o, sx, sy);
        p.save();
        // The last call applies first: the centre goes to the origin, the turn happens there, and
        // the centre goes back. The angle is in radians while rotate() takes degrees.
        p.translate(t.center());
        p.rotate(o.angle * 180.0 / M_PI);
        p.translate(-t.center());
        if (o.kind == OverlaySnapshot::Kind::Image) {
            // Aspect-fit, as the overlay shows it.
            QSizeF fitted = QSizeF(o.image.size());
            fitted.scale(t.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(t.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                        o.image);
        } else {
            p.setFont(o.font);
            p.setPen(o.color);
            p.drawText(t, int(o.alignment | Qt::AlignVCenter) | Qt::TextWordWrap, o.text);
        }
        p.restore();
    }
    p.end();
    return out;
}
