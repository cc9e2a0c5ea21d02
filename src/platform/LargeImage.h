#pragma once

#include <QImage>

// A new picture whose pixels sit on huge pages when it is large. A fresh 35 MB picture
// otherwise costs thousands of page faults on its first writes, which on a busy machine
// took longer than any filtering or drawing done on it (170 ms against a few ms).
// Uninitialised, as QImage(size, format) is; 32-bit formats only.
QImage newLargeImage(QSize size, QImage::Format format);
