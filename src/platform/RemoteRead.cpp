#include "RemoteRead.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace RemoteRead {

namespace {

QString secondsText(int ms) {
    return QString::number(ms / 1000.0);
}

// One read in flight. It lives as long as its reply and ends the reply itself
// when a limit is passed, remembering why.
class Read : public QObject {
public:
    Read(QNetworkReply* reply, const Limits& limits, QObject* context, Completion done)
        : QObject(reply), reply_(reply), limits_(limits), context_(context),
          done_(std::move(done)) {
        // Qt keeps whatever the reply has not handed over yet; a small window keeps
        // that bounded too, however fast the server sends.
        reply->setReadBufferSize(std::min<qint64>(limits.maxBytes, 64 * 1024 - 1) + 1);
        connect(reply, &QNetworkReply::metaDataChanged, this, &Read::headersArrived);
        connect(reply, &QNetworkReply::readyRead, this, &Read::take);
        connect(reply, &QNetworkReply::finished, this, &Read::finish);

        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            stop(QStringLiteral("No complete answer within %1 s")
                     .arg(secondsText(limits_.deadlineMs)));
        });
        deadline_.start(limits.deadlineMs);
        stall_.setSingleShot(true);
        connect(&stall_, &QTimer::timeout, this, [this] {
            stop(QStringLiteral("Nothing received for %1 s").arg(secondsText(limits_.stallMs)));
        });
        stall_.start(limits.stallMs);
        // Any sign of life, headers included, restarts the wait for the next one.
        connect(reply, &QNetworkReply::downloadProgress, this, [this] { stall_.start(); });
    }

private:
    QString tooLarge() const {
        return QStringLiteral("The answer is larger than ") + sizeText(limits_.maxBytes);
    }

    void headersArrived() {
        stall_.start();
        const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > limits_.maxBytes)
            stop(tooLarge());
    }

    void take() {
        if (!failure_.isEmpty())
            return;
        const qint64 room = limits_.maxBytes - body_.size();
        body_ += reply_->read(room + 1);
        if (body_.size() > limits_.maxBytes)
            stop(tooLarge());
    }

    void stop(const QString& why) {
        if (!failure_.isEmpty() || reply_->isFinished())
            return;
        failure_ = why;
        body_.clear();
        reply_->abort(); // finishes the reply, which reports `failure_`
    }

    void finish() {
        deadline_.stop();
        stall_.stop();
        reply_->deleteLater();
        if (!context_)
            return;
        Answer answer;
        if (!failure_.isEmpty()) {
            answer.error = failure_;
        } else if (reply_->error() != QNetworkReply::NoError) {
            answer.error = reply_->errorString();
        } else {
            take();
            if (failure_.isEmpty())
                answer.body = std::move(body_);
            else
                answer.error = failure_;
        }
        // Once only, even should the reply report its end twice.
        if (auto done = std::exchange(done_, nullptr))
            done(std::move(answer));
    }

    QNetworkReply* reply_;
    Limits limits_;
    QPointer<QObject> context_;
    Completion done_;
    QByteArray body_;
    QString failure_;
    QTimer deadline_;
    QTimer stall_;
};

} // namespace

void get(QNetworkAccessManager& network, QNetworkRequest request, const Limits& limits,
         QObject* context, Completion done) {
    new Read(network.get(request), limits, context, std::move(done));
}

QString sizeText(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 0);
}

} // namespace RemoteRead
