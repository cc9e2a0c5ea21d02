#pragma once

#include "Icons.h"
#include "Palette.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>

// Frame pictures: a caption and decoration around a light, square window that
// receives the code. The code is stretched into its rectangle, so the rectangle
// is square, and it sits on white with a margin so a transparent code keeps a
// quiet zone.
enum class FrameDesign {
    Card,
    Banner,
    Bubble,
    Ticket,
    Phone,
    Ribbon,
    Corners,
    Polaroid,
    Stamp,
    Tag,
    Seal,
    Bag,
    Chalkboard,
    Arrow,
    Envelope,
    Sign,
};

// The styled code is drawn 300 pixels wide; a code rectangle of exactly that size
// on whole pixels takes it without resampling, which keeps every module edge sharp
// (resampled by odd factors, dense codes stop reading in some decoders).
inline constexpr int kFrameCodeSide = 300;

struct FrameLayout {
    QSize size;     // the picture, in pixels (= points)
    QRectF code;    // where the code goes
    QRectF caption; // where the caption is written
    QRectF window;  // the light area around the code
};

const char* frameDesignKey(FrameDesign design);
FrameLayout frameLayout(FrameDesign design);
QImage drawFrame(FrameDesign design, const Palette& palette, const QString& caption,
                 std::optional<Icon> icon);
