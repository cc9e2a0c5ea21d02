#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// Reading the generated pack the way the app finds things in its bundle.
namespace PackBundle {

QString root(); // the build tree's resource bundle

// The numbers that ship: 100001–100687 with gaps, then 200001–200061.
std::vector<qint64> expectedNumbers();

std::optional<nlohmann::json> readJson(const QString& path);
std::optional<nlohmann::json> templateRecord(qint64 number);

// The three picture lookups, in the app's search order; each answers the file found.
std::optional<QString> pngLookup(const QString& bundle, const QString& name);
std::optional<QString> galleryGifLookup(const QString& bundle, const QString& name);
std::optional<QString> resultGifLookup(const QString& bundle, const QString& name);

bool isAnimated(const nlohmann::json& record);

double luminance(QRgb pixel); // relative luminance, 0..1, alpha ignored
double luma(QRgb pixel);      // the grey level a code reader sees (Rec. 601), 0..1

} // namespace PackBundle
