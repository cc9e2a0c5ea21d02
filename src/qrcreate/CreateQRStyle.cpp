#include "qrcreate/CreateQRStyle.h"

#include "components/StyledQR.h"
#include "platform/DisplayScale.h"
#include "platform/Log.h"
#include "platform/ResourceBundle.h"
#include "templates/ColorHex.h"
#include "templates/TemplateManager.h"

#include <QImageReader>
#include <QPainter>
#include <QStringList>
#include <algorithm>

namespace {

constexpr int kCodeSide = 300;

CreateQRStyleResult failed(const QString& message) {
    CreateQRStyleResult result;
    result.outcome = CreateQRStyleResult::Outcome::Failed;
    result.message = message;
    return result;
}

CreateQRStyleResult generationFailed(const QString& description) {
    Log::line(QStringLiteral("Error generating QR code:"), description);
    return failed(CreateQRMessage::generateFailed);
}

std::optional<QImage> readPng(const QString& path) {
    QImageReader reader(path, "png");
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Background picture, else the colour: "00FFFFFF" is clear; a colour that does not read
// leaves the component's own default in place.
void applyBackground(StyledQR::Document& document, const Template& templ) {
    const auto& background = templ.background;
    if (background && background->picName && !background->picName->isEmpty()) {
        if (auto picture = createScreenImage(*background->picName)) {
            document.setBackground(StyledQR::Fill::image(*picture));
            return;
        }
    }
    QString color =
        background && background->color ? *background->color : QStringLiteral("FFFFFFFF");
    color.remove(QLatin1Char('#'));
    if (isTransparentMarker(color))
        document.setBackground(StyledQR::Fill::clear());
    else if (auto solid = colorFromHex(color))
        document.setBackground(StyledQR::Fill::solid(*solid));
}

// Answers false with `error` set when the component refuses the gradient.
bool applyForeground(StyledQR::Document& document, const Template& templ, QString* error) {
    const QString black = QStringLiteral("000000");
    const auto& foreground = templ.foreground;
    const auto start = colorFromHex(foreground ? foreground->startColor.value_or(black) : black);
    const auto end = colorFromHex(foreground ? foreground->endColor.value_or(black) : black);
    if (!start || !end)
        return true;
    auto gradient = StyledQR::Fill::linearGradient(*start, *end, {0, 0}, {1, 1}, error);
    if (!gradient)
        return false;
    document.setDarkModuleFill(*gradient);
    return true;
}

void applyLogo(StyledQR::Document& document, const Template& templ) {
    if (!templ.logo || !templ.logo->picName || templ.logo->picName->isEmpty())
        return;
    auto picture = createScreenImage(*templ.logo->picName);
    if (!picture)
        return;
    StyledQR::Logo logo;
    logo.picture = *picture;
    logo.clipPath.addRect(QRectF(0.35, 0.35, 0.3, 0.3));
    logo.inset = 2;
    logo.hidesModules = true;
    document.setLogo(std::move(logo));
}

QImage placeInFrame(const QImage& code, const QImage& framePicture, const Frame& frame,
                    double scale) {
    const QSizeF size = framePicture.deviceIndependentSize();
    QImage canvas((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), framePicture);
    const QRectF rect = createFrameRect(frame, size);
    if (rect.width() > 0 && rect.height() > 0)
        painter.drawImage(rect, code);
    return canvas;
}

} // namespace

std::optional<QImage> createScreenImage(const QString& name) {
    const QStringList components = name.split(QLatin1Char('/'));
    const QString fileName = components.last();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot < 0 ? fileName : fileName.left(dot);
    const ResourceBundle bundle = ResourceBundle::main();
    const QString png = QStringLiteral("png");
    if (auto path = bundle.path(baseName, png))
        if (auto image = readPng(*path))
            return image;
    if (components.size() > 1 && !components.first().isEmpty())
        if (auto path = bundle.path(baseName, png, components.first()))
            return readPng(*path);
    return std::nullopt;
}

QRectF createFrameRect(const Frame& frame, QSizeF frameSize) {
    const double left = std::clamp(frame.frameLeft.value_or(0.0), 0.0, 1.0);
    const double top = std::clamp(frame.frameTop.value_or(0.0), 0.0, 1.0);
    const double right =
        frame.frameRight && *frame.frameRight < 1 ? std::max(*frame.frameRight, left) : 1.0;
    const double bottom =
        frame.frameBottom && *frame.frameBottom < 1 ? std::max(*frame.frameBottom, top) : 1.0;
    const double w = frameSize.width();
    const double h = frameSize.height();
    return QRectF(w * left, h * top, w * (right - left), h * (bottom - top));
}

CreateQRStyleResult styleCreatedCode(const QString& payload, qint64 templateId, double scale) {
    auto templ = TemplateManager::shared().loadTemplate(templateId);
    if (!templ)
        return failed(CreateQRMessage::loadFailed);
    return styleCreatedCode(payload, *templ, scale);
}

CreateQRStyleResult styleCreatedCode(const QString& payload, const Template& templ, double scale) {
    if (isAnimated(templ)) {
        CreateQRStyleResult result;
        result.outcome = CreateQRStyleResult::Outcome::Animated;
        result.templ = templ;
        return result;
    }

    QString error;
    auto document = StyledQR::Document::create(payload, StyledQR::ErrorCorrection::H, &error);
    if (!document)
        return generationFailed(error);
    applyBackground(*document, templ);
    if (!applyForeground(*document, templ, &error))
        return generationFailed(error);
    applyLogo(*document, templ);

    auto code = document->render(QSize(kCodeSide, kCodeSide));
    if (!code)
        return {};

    CreateQRStyleResult result;
    result.outcome = CreateQRStyleResult::Outcome::Still;
    result.image = *code;
    const auto& frame = templ.frame;
    if (frame && frame->picName) {
        if (auto framePicture = createScreenImage(*frame->picName))
            result.image = placeInFrame(*code, *framePicture, *frame,
                                        scale > 0 ? scale : DisplayScale::scale());
    }
    return result;
}
