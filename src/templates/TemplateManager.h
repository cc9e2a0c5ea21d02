#pragma once

#include "templates/Template.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

// The process-wide template store: loads template files by number and finds the
// pictures templates name. Every call reads the resource bundle afresh (nothing is
// cached), logs its progress and may run on any thread at the same time. Pictures and
// GIFs past the size limits (Images, AnimatedImage) are logged and count as missing.
class TemplateManager {
public:
    static TemplateManager& shared();

    // The shipped template numbers, ascending.
    const std::vector<qint64> allTemplateIDs;

    // Template file "data<number>.json" at the top level of the bundle.
    std::optional<Template> loadTemplate(qint64 number) const;
    // A still picture: the name's base name as PNG at the top level, then in the
    // folder named by its first component. Any other extension is dropped.
    std::optional<QImage> imageForName(const QString& name) const;
    // GIF bytes for the gallery: top level, then the first component's folder,
    // then "template/<that folder>".
    std::optional<QByteArray> gifDataForName(const QString& name) const;
    // GIF bytes for the result screen: asset catalogue, top level, "template",
    // the first component's folder, then the name itself.
    std::optional<QByteArray> gifDataFromAnyLocation(const QString& name) const;

    TemplateManager(const TemplateManager&) = delete;
    TemplateManager& operator=(const TemplateManager&) = delete;

private:
    TemplateManager();
};
