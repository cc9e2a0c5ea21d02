#pragma once

#include "PackPlan.h"

#include <QString>
#include <QStringList>

struct PackWriteResult {
    bool ok = false;
    QStringList errors;
    int files = 0;
    qint64 bytes = 0;
};

// Writes the plan into `root` (the resource bundle): template files, lists and
// pictures, drawn in parallel. Files of earlier runs that the plan no longer
// names are removed from the pack's own folders; nothing else is touched.
PackWriteResult writePack(const PackPlan& plan, const QString& root);

// Draws one picture of the plan.
QImage drawPicture(const Picture& picture);
