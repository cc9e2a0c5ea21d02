#pragma once

#include <QByteArray>
#include <QString>

// Writing a job's result where the user asked, all or nothing.
namespace OutputFile {

// Empty when `path` can be written: its folder exists and it is not a folder itself;
// otherwise a message saying what is wrong.
QString problemWith(const QString& path);

// Replaces `path` atomically; answers an empty text or the reason for failing.
QString write(const QString& path, const QByteArray& bytes);

} // namespace OutputFile
