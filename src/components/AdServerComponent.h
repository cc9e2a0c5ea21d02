#pragma once

#include "AdsComponent.h"
#include "platform/RemoteRead.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

// The ads component on the desktop: a client of an advertisement server (the
// "AdServerURL" setting) speaking a small JSON protocol over HTTP. A request is
//   GET <server>/ad?format=<interstitial|app_open|banner|native>&unit=<unit>&width=W&height=H
// and the answer a JSON object: for a native advertisement "headline", "body",
// "call_to_action", "icon", "media", "star_rating" and "advertiser"; for the
// others "image"; for every format "target", the advertiser's page. Pictures are
// addresses (relative ones against the server's), fetched and decoded off the
// GUI thread. {"error": "..."} answers that there is no advertisement.
class AdServerComponent : public QObject, public AdsComponent {
    Q_OBJECT
public:
    explicit AdServerComponent(QUrl server, QObject* parent = nullptr);

    // Bounds of the JSON answer; pictures may be larger (kMaxPictureBytes).
    static RemoteRead::Limits defaultLimits();
    void setLimits(const RemoteRead::Limits& limits) { limits_ = limits; }
    // Opens an advertiser's page; the desktop's browser by default.
    std::function<bool(const QUrl&)> openLink;
    // The window size full-screen advertisements are asked for.
    QSize fullScreenSize{390, 844};

    void requestInterstitial(const QString& unitId, FullScreenCallback done) override;
    void requestAppOpen(const QString& unitId, FullScreenCallback done) override;
    void loadBanner(BannerView* view) override;
    void requestNative(const QString& unitId, NativeCallback done) override;

    static constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;
    static constexpr int kMaxPictureSide = 4096;

    // The advertisement's parts as read from an answer; for tests of the reading.
    struct Answer {
        QString error; // set when the answer carries no advertisement
        std::optional<QString> headline, body, callToAction, advertiser;
        std::optional<double> starRating;
        QUrl image, icon, media, target;
    };
    static Answer readAnswer(const QByteArray& json, const QUrl& base, bool native);
    // An advertisement picture, decoded off the GUI thread; huge declared sizes are refused
    // before decoding. Null with `problem` set when it cannot be used.
    static QImage decodePicture(const QByteArray& bytes, QString* problem);

private:
    using PicturesDone = std::function<void(QList<QImage> pictures, QString error)>;
    void fetchAd(const QString& format, const QString& unit, QSize size,
                 std::function<void(Answer)> done);
    void fetchPictures(const QList<QUrl>& addresses, PicturesDone done);
    std::function<void()> opener(const QUrl& target);
    void requestFullScreen(const QString& format, const QString& unit, FullScreenCallback done);

    QUrl server_;
    RemoteRead::Limits limits_ = defaultLimits();
    QNetworkAccessManager network_;
};
