/*
 * Plays the advertisement server for the tests over real loopback HTTP. A connection's bytes
 * gather in buffers_ until the request head is complete; answer() then picks a body by path, and
 * send() writes it and closes the connection. Tests steer it through the public fields, which are
 * read when a request arrives, so a change counts from the next request on. It has no thread of
 * its own: requests are answered only while the test's thread processes events.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

// An advertisement server on 127.0.0.1 speaking the app's protocol: one answer per
// format, real PNG pictures under /pictures/, and a silent mode that takes
// requests and never answers.
class AdTestServer : public QObject {
public:
    AdTestServer() {
        // Port 0 lets the system choose a free port, so test programs running side by side do not
        // collide; url() reads back the chosen one.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in several pieces, so its bytes are kept per socket
                    // until the blank line that ends the head.
                    buffers_[socket] += socket->readAll();
                    if (!buffers_[socket].contains("\r\n\r\n"))
                        return;
                    // take() also drops the socket's entry. The second word of the head is the
                    // address: "GET /ad?format=banner HTTP/1.1" gives "/ad?format=banner".
                    const QByteArray head = buffers_.take(socket);
                    answer(socket, QUrl(QString::fromLatin1(head.split(' ').value(1))));
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        const QString base = QStringLiteral("/pictures/");
        answers[QStringLiteral("interstitial")] = {{"image", base + "full.png"},
                                                   {"target", "https://example.com/pro"}};
        answers[QStringLiteral("app_open")] = answers[QStringLiteral("interstitial")];
        answers[QStringLiteral("banner")] = {{"image", base + "banner.png"},
                                             {"target", "https://example.com/banner"}};
        answers[QStringLiteral("native")] = {
            {"headline", "Velunor Pro"},    {"body", "Scan without ads."},
            {"call_to_action", "Install"},  {"icon", base + "icon.png"},
            {"media", base + "media.png"},  {"star_rating", 4.5},
            {"advertiser", "Velunor Labs"}, {"target", "https://example.com/native"}};
        pictures[QStringLiteral("full.png")] = png(QSize(78, 168), QColor(0x5B, 0x5F, 0xEF));
        // Scaled to a strip 350 wide, 140 by 21 becomes 52.5 high, next to the 53 that the banner
        // test expects.
        pictures[QStringLiteral("banner.png")] = png(QSize(140, 21), QColor(0x9B, 0x4D, 0xE6));
        pictures[QStringLiteral("icon.png")] = png(QSize(32, 32), QColor(0x0E, 0x9F, 0x9A));
        pictures[QStringLiteral("media.png")] = png(QSize(64, 34), QColor(0xEE, 0x7B, 0x22));
    }

    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
    }
    // RGB32 has no alpha and PNG loses nothing, so a test can compare a pixel of the shown picture
    // with the exact colour given here.
    static QByteArray png(QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // The refusal is still a 200 answer, only with an error field, and it stays in force until
    // answers[format] is set again.
    void noFill(const QString& format) { answers[format] = QJsonObject{{"error", "no fill"}}; }

    QHash<QString, QJsonObject> answers; // by format
    QHash<QString, QByteArray> pictures; // by file name
    bool silent = false;                 // take requests, never answer
    int delayMs = 0;                     // answer advertisement requests this late
    QHash<QString, int> requests;        // advertisement requests by format

private:
    void answer(QTcpSocket* socket, const QUrl& url) {
        QByteArray body, type = "application/json";
        int status = 200;
        if (url.path() == QLatin1String("/ad")) {
            const QString format = QUrlQuery(url).queryItemValue(QStringLiteral("format"));
            // Counted before the silent check and the delay, so requests also includes those
            // answered late or not at all.
            requests[format] += 1;
            if (silent)
                return;
            body = QJsonDocument(answers.value(format, QJsonObject{{"error", "unknown"}}))
                       .toJson(QJsonDocument::Compact);
            // The body is copied into the timer, so a later change to answers does not alter a
            // delayed reply. With the socket as context, the reply is dropped if the socket has
            // been deleted by then.
            if (delayMs > 0) {
                QTimer::singleShot(delayMs, socket,
                                   [socket, body] { send(socket, 200, "application/json", body); });
                return;
            }
        } else if (url.path().startsWith(QLatin1String("/pictures/")) &&
                   pictures.contains(url.path().mid(10))) {
            // 10 is the length of "/pictures/", so "/pictures/icon.png" looks up "icon.png".
            body = pictures.value(url.path().mid(10));
            type = "image/png";
        } else {
            status = 404;
            body = "{}";
        }
        send(socket, status, type, body);
    }
    static void send(QTcpSocket* socket, int status, const QByteArray& type,
                     const QByteArray& body) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) +
                      (status == 200 ? " OK" : " Not Found") + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        // Qt sends what is still queued before it closes the connection; the disconnected signal
        // then deletes the socket.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};
