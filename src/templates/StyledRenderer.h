#pragma once

#include "platform/Dispatch.h"
#include "templates/Template.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AnimatedImageView;

// The gallery's two preview caches. The gallery owns them through a shared pointer so
// that renders still running on background queues can outlive the screen safely.
struct GalleryCaches {
    MemoryCache<qint64, QImage> qrImageCache{50};   // still previews
    MemoryCache<qint64, QByteArray> qrGifCache{20}; // animated previews, as GIF bytes
};

// Every caller of the styled renderer runs the same steps; its profile says which of them
// it takes, how, and in which words it reports on the console (each screen has always
// reported in its own words). In the lines, %1 stands for the template number.
struct RenderProfile {
    enum class DarkFill { SolidStart, GradientStrict, GradientBlackFallback };
    enum class Logo { None, CentreSquare, CentreEllipse };
    enum class FrameRect { Clamped, ClampedAtLeastOne, Unclamped };
    enum class FrameDrawing { CodeDrawnDirectly, CodeRedrawnFirst };

    bool backgroundPicture = false;
    bool whiteBackgroundFallback = true; // otherwise the component's default stays
    DarkFill darkFill = DarkFill::GradientStrict;
    bool eyePicture = false;
    Logo logo = Logo::None;
    bool logoNameMayBeEmpty = false; // an empty logo name is still looked up
    bool frameNameMayBeEmpty = true; // an empty frame name is still looked up
    FrameRect frameRect = FrameRect::Clamped;
    bool frameSizeChecks = false; // empty frames and rectangles fall back to the code alone
    FrameDrawing frameDrawing = FrameDrawing::CodeDrawnDirectly;
    bool frameAtPictureScale = false; // canvas at the frame picture's scale, not the display's
    bool silentPictureLookup = false; // looked up without logging, decoded pictures kept

    QString refusedLine;       // followed by the component's description
    QString drawingFailedLine; // none when empty, as for the lines below
    QString backgroundSetLine;
    QString logoSetLine;
    QString noLogoLine;

    static const RenderProfile& galleryPreload();
    static const RenderProfile& galleryCell();
    static const RenderProfile& customMain();
    static const RenderProfile& customCell();
    static const RenderProfile& create();
};

namespace StyledRenderer {

inline constexpr int kCodeSize = 300;
inline constexpr qint64 kFallbackTemplate = 100001;

// The rectangle of a frame picture of `pictureSize` points that receives the code.
QRectF frameRect(const Frame& frame, QSizeF pictureSize, RenderProfile::FrameRect rule);

// What one run of the pipeline produced.
struct Result {
    QImage image;
    bool framed = false;
};

enum class Failure { DocumentRefused, DrawingFailed };

struct Outcome {
    std::optional<Result> result;
    Failure failure = Failure::DocumentRefused;
    QString error; // the component's description when it refused
};

// The shared steps from the QR document to the finished picture, for an already loaded
// template. Safe on any thread: it draws with QImage and QPainter only.
Outcome render(const RenderProfile& profile, const Template& t, qint64 number,
               const QString& content);

// Canvases of framed codes stay below this many pixels a side.
inline constexpr int kMaxCanvasSide = 16384;

// Still picture that receives the template's frame picture around the code, composed as
// the given profile composes it. The canvas is transparent; the picture is `frame`. Null
// when a canvas would pass kMaxCanvasSide.
QImage composeFramed(const RenderProfile& profile, const QImage& frame, const QImage& code,
                     const QRectF& rect);

// The typed text of the custom screen read as a template number: an optional sign and
// decimal digits within 64 bits, otherwise the fall-back template.
qint64 templateNumberFromText(const QString& text);

// The create screen's picture lookup: the last component's base name as PNG at the top
// level, then in the first component's folder; silent.
std::optional<QImage> silentImageForName(const QString& name);

} // namespace StyledRenderer

// Gallery preloading, on a background queue: stores the result in the still cache and
// leaves `group` on every path.
void renderStillPreview(qint64 number, const Template& t, std::shared_ptr<GalleryCaches> caches,
                        DispatchGroup group);

// Gallery cell, on the main thread: the picture reaches `view` and the still cache in a
// later main-queue turn; `completion` runs on every path. Animated templates go to
// renderGalleryGIF.
void renderGalleryCell(qint64 number, AnimatedImageView* view,
                       std::shared_ptr<GalleryCaches> caches, std::function<void()> completion);

// Custom screen's preview of the typed text, on the main thread. `show` receives the
// picture and the size to lay the preview out at; nothing is shown on failure.
void renderCustomQR(const QString& typedText,
                    const std::function<void(const QImage&, QSizeF)>& show);

// Custom screen's cell, on the main thread.
void renderCustomCell(qint64 number, AnimatedImageView* view);

// Create screen: the payload styled with the loaded template; none after the renderer
// reported (see `Outcome::failure` for which message the screen shows).
StyledRenderer::Outcome renderForCreate(const Template& t, const QString& payload);
