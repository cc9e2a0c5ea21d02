#pragma once

#include <QPainterPath>
#include <QRectF>

// Flat glyphs drawn on a 24-unit grid, used by logos, frames, backgrounds and GIFs.
enum class Icon {
    Heart,
    Star,
    Wifi,
    Phone,
    Mail,
    Cart,
    Music,
    Camera,
    Pin,
    Coffee,
    Chat,
    Gift,
    Calendar,
    Home,
    Briefcase,
    Leaf,
    Globe,
    Play,
    Bag,
    Link,
    Person,
    Cake,
    Snowflake,
    Sun,
    Plane,
    Cutlery,
    Bell,
    Tree,
    Moon,
    Balloon,
    Tag,
    Coin,
    Ring,
    Book,
    Sparkle,
    Scan,
    Card,
};

const char* iconKey(Icon icon);
// The glyph as one filled path, fitted into `box` (a square keeps its proportions).
QPainterPath iconPath(Icon icon, const QRectF& box);
