#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

// Reads one answer from a server, bounded in time and size, so that a slow or
// oversized answer can neither hold a screen nor fill the memory. Every read
// from outside goes through here.
namespace RemoteRead {

struct Limits {
    qint64 maxBytes = 256 * 1024; // the answer's body; larger ones are cut off
    int deadlineMs = 15000;       // for the whole read, however steadily bytes arrive
    int stallMs = 10000;          // with no byte at all
};

struct Answer {
    std::optional<QByteArray> body; // none when the read failed
    QString error;                  // why it failed, for a person
};

using Completion = std::function<void(Answer)>;

// GETs `request`; `done` runs once, on the thread of `network`, unless `context`
// is gone by then. A declared Content-Length over the limit ends the read at the
// headers, received bytes over it end it at once; either way the transfer stops.
void get(QNetworkAccessManager& network, QNetworkRequest request, const Limits& limits,
         QObject* context, Completion done);

// "256 KiB", "1000 bytes": a limit as the messages say it.
QString sizeText(qint64 bytes);

} // namespace RemoteRead
