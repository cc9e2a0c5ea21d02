#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A tiny HTTP server on 127.0.0.1 that answers every request with one body.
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
                    buffer_.remove(socket);
                    ++requests_;
                    const QByteArray reason = status_ == 200 ? "OK" : "Error";
                    socket->write("HTTP/1.1 " + QByteArray::number(status_) + " " + reason +
                                  "\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body_.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body_);
                    socket->disconnectFromHost();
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
        status_ = status;
    }
    int requests() const { return requests_; }

private:
    QTcpServer server_;
    QByteArray body_ = "{}";
    int status_ = 200;
    int requests_ = 0;
    QHash<QTcpSocket*, QByteArray> buffer_;
};
