#pragma once

#include <QString>
#include <QStringList>

// The modules the program loads only when a feature first needs them (text recognition, face
// finding): where a module named `fileName` may be, in the order to try. Beside the program,
// in ../lib/velunor once installed, and in the build tree.
namespace ModuleFiles {

QStringList candidates(const QString& fileName);

} // namespace ModuleFiles
