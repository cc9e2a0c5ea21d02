#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

// A tiny HTTP server on 127.0.0.1 that answers every request with one body.
// The body can also be a generated JSON object of any size, sent without a
// Content-Length, or trickled a few bytes at a time, to stand in for servers
// that are slow, huge or lying.
class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer_[socket] += socket->readAll();
                    if (!buffer_[socket].contains("\r\n\r\n"))
                        return;
                    lastRequestLine_ = buffer_[socket].left(buffer_[socket].indexOf("\r\n"));
                    buffer_.remove(socket);
                    ++requests_;
                    answer(socket);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/config.json").arg(server_.serverPort()));
    }
    void respond(const QByteArray& body, int status = 200) {
        body_ = body;
        size_ = body.size();
        status_ = status;
    }
    // A valid JSON object of exactly `size` bytes ({"pad":"xxx..."}), made as it is sent.
    void respondPadded(qint64 size) {
        body_.clear();
        size_ = std::max<qint64>(size, 12);
        status_ = 200;
    }
    // Without a declared length the end of the connection ends the body.
    void declareLength(bool on) { declareLength_ = on; }
    // Sends `bytes` body bytes every `intervalMs` instead of all at once.
    void trickle(int bytes, int intervalMs) {
        trickleBytes_ = bytes;
        trickleMs_ = intervalMs;
    }
    int requests() const { return requests_; }
    // "GET /path?query HTTP/1.1" of the latest request.
    QByteArray lastRequestLine() const { return lastRequestLine_; }
    // Body bytes handed to the sockets so far.
    qint64 bodyBytesSent() const { return sent_; }
    qint64 bodySize() const { return size_; }

private:
    static constexpr qint64 kChunk = 64 * 1024;

    QByteArray bodyBytes(qint64 offset, qint64 count) const {
        if (!body_.isEmpty() || size_ == 0)
            return body_.mid(offset, count);
        static const QByteArray head = "{\"pad\":\"", tail = "\"}";
        QByteArray out(count, 'x');
        for (qint64 at = offset; at < std::min<qint64>(offset + count, head.size()); ++at)
            out[at - offset] = head[at];
        for (qint64 at = std::max(offset, size_ - tail.size()); at < offset + count; ++at)
            out[at - offset] = tail[at - (size_ - tail.size())];
        return out;
    }

    void answer(QTcpSocket* socket) {
        const QByteArray reason = status_ == 200 ? "OK" : "Error";
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status_) + " " + reason +
                          "\r\nContent-Type: application/json\r\n";
        if (declareLength_)
            head += "Content-Length: " + QByteArray::number(size_) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n");
        auto offset = std::make_shared<qint64>(0);
        auto send = [this, socket, offset](qint64 count) {
            const QByteArray part = bodyBytes(*offset, std::min(count, size_ - *offset));
            socket->write(part);
            *offset += part.size();
            sent_ += part.size();
            if (*offset >= size_)
                socket->disconnectFromHost();
        };
        if (trickleBytes_ > 0) {
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, send, offset, this] {
                if (socket->state() == QAbstractSocket::ConnectedState && *offset < size_)
                    send(trickleBytes_);
            });
            timer->start(trickleMs_);
            return;
        }
        // Keeps only a little in the socket's queue, so what was sent is what the
        // client actually took.
        auto pump = [socket, send, offset, this] {
            while (socket->state() == QAbstractSocket::ConnectedState && *offset < size_ &&
                   socket->bytesToWrite() < kChunk)
                send(kChunk);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    }

    QTcpServer server_;
    QByteArray body_ = "{}";
    qint64 size_ = 2;
    int status_ = 200;
    bool declareLength_ = true;
    int trickleBytes_ = 0;
    int trickleMs_ = 0;
    int requests_ = 0;
    QByteArray lastRequestLine_;
    qint64 sent_ = 0;
    QHash<QTcpSocket*, QByteArray> buffer_;
};
