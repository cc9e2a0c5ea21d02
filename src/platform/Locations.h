#pragma once

#include <QString>

// Where Velunor keeps its files. VELUNOR_HOME puts everything but the
// resource bundle under one root (tests always set it).
namespace Locations {

QString configFolder();    // preferences, the user's settings file
QString documentsFolder(); // PDFs, signature pictures
QString photoLibraryFolder();
QString temporaryFolder();
QString contactsFolder(); // vCards saved from scanned contacts
QString cachesFolder();   // files that can be made again (rendered previews); safe to delete
// Creates the folder when missing; answers the path.
QString ensure(const QString& folder);

} // namespace Locations
