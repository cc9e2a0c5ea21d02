/*
 * Fetches advertisements from a configured server in two stages: a JSON answer describing the
 * advertisement, then the pictures it names. The full-screen, banner and native requests share
 * fetchAd(), readAnswer() and fetchPictures(), and differ in the fields they use and in how they
 * hand over the result. Pictures are decoded off the main thread and gathered back on it.
 * Callbacks hold the component through a QPointer, so a request that outlives it ends silently,
 * without a result or an error.
 */
#include "AdServerComponent.h"

#include "FullScreenAdScreen.h"
#include "platform/Dispatch.h"
#include "platform/PictureBytes.h"

#include <QDesktopServices>
#include <QImageReader>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

bool isWebAddress(const QUrl& url) {
    // QUrl stores the scheme in lower case, so "HTTPS" passes too. The host test turns away
    // addresses such as "http:picture.png", which have a scheme but name no server.
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

std::optional<QString> textMember(const Json& object, const char* key, QString* problem) {
    // A missing member and a null one are both simply absent. Only a value of another type sets
    // `problem`, and nothing here clears it, so one string can be passed through many calls and
    // tested once at the end.
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        *problem = QStringLiteral("\"%1\" is not text").arg(QLatin1String(key));
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

// A picture's address: relative ones are read against the server's; only web
// addresses are fetched, so an answer cannot reach the disk or other schemes.
QUrl pictureMember(const Json& object, const char* key, const QUrl& base, QString* problem) {
    const std::optional<QString> text = textMember(object, key, problem);
    if (!text || text->isEmpty())
        return {};
    // Against a base path of /ads/ad, "pic.png" becomes /ads/pic.png and "/pic.png" becomes
    // /pic.png on the same host. A full address replaces the base, which is why the scheme is
    // tested after resolving.
    const QUrl url = base.resolved(QUrl(*text));
    if (!isWebAddress(url)) {
        *problem = QStringLiteral("\"%1\" is not a web address: %2").arg(QLatin1String(key), *text);
        return {};
    }
    return url;
}

} // namespace

QImage AdServerComponent::decodePicture(const QByteArray& bytes, QString* problem) {
    PictureBytes::Reader mended(bytes);
    QImageReader& reader = mended.reader;
    // The size comes from the picture's header, before any pixels are decoded, so a small file
    // declaring huge sides is refused without allocating them. A format that does not tell its
    // size ahead gives an invalid one and goes on to read().
    const QSize declared = reader.size();
    if (declared.isValid() && (declared.width() > AdServerComponent::kMaxPictureSide ||
                               declared.height() > AdServerComponent::kMaxPictureSide)) {
        *problem = QStringLiteral("a picture of %1 x %2 pixels is too large")
                       .arg(declared.width())
                       .arg(declared.height());
        return {};
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        *problem = QStringLiteral("a picture could not be read (%1)").arg(reader.errorString());
        return {};
    }
    // QPainter draws this format fast, and converting here keeps the work on the decoding thread.
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

AdServerComponent::AdServerComponent(QUrl server, QObject* parent)
    : QObject(parent), server_(std::move(server)) {
    // opener() looks this member up when the advertisement is tapped, so a replacement set later
    // also applies to advertisements already loaded.
    openLink = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

RemoteRead::Limits AdServerComponent::defaultLimits() {
    // An advertisement that takes longer than this is not worth the user's wait: a
    // tap waiting for an interstitial goes on without it.
    RemoteRead::Limits limits;
    // This bounds the JSON answer; fetchPictures() puts its own byte limit in place for pictures
    // and keeps the two times.
    limits.maxBytes = 64 * 1024;
    limits.deadlineMs = 6000;
    limits.stallMs = 4000;
    return limits;
}

// Turns the server's JSON into an Answer. A caller has to look at `error` before anything else:
// one bad field makes the whole answer unusable, yet the fields read up to then stay filled in.
AdServerComponent::Answer AdServerComponent::readAnswer(const QByteArray& json, const QUrl& base,
                                                        bool native) {
    Answer answer;
    // The last argument turns exceptions off, so malformed JSON comes back as a discarded value.
    const Json doc = Json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        answer.error = QStringLiteral("The advertisement server's answer is not a JSON object");
        return answer;
    }
    QString problem;
    // The server's own refusal ends the reading at once, and an empty one still gets a text
    // because callers take an empty `error` for success. An "error" that is not text sets
    // `problem` instead and is reported at the end.
    if (std::optional<QString> error = textMember(doc, "error", &problem)) {
        answer.error = error->isEmpty() ? QStringLiteral("No advertisement") : *error;
        return answer;
    }
    // The target is optional: without one the advertisement is still shown, and opener() returns
    // an empty function for it.
    const std::optional<QString> target = textMember(doc, "target", &problem);
    if (target && !target->isEmpty()) {
        answer.target = QUrl(*target);
        // Only web pages open from an advertisement, never a file or a program.
        if (!isWebAddress(answer.target))
            problem = QStringLiteral("\"target\" is not a web address: %1").arg(*target);
    }
    if (native) {
        // Every native field may be absent, and only a wrong type or a bad picture address spoils
        // the answer. The other formats consist of their picture, so they require "image".
        answer.headline = textMember(doc, "headline", &problem);
        answer.body = textMember(doc, "body", &problem);
        answer.callToAction = textMember(doc, "call_to_action", &problem);
        answer.advertiser = textMember(doc, "advertiser", &problem);
        answer.icon = pictureMember(doc, "icon", base, &problem);
        answer.media = pictureMember(doc, "media", base, &problem);
        auto rating = doc.find("star_rating");
        if (rating != doc.end() && !rating->is_null()) {
            if (rating->is_number())
                answer.starRating = rating->get<double>();
            else
                problem = QStringLiteral("\"star_rating\" is not a number");
        }
    } else {
        answer.image = pictureMember(doc, "image", base, &problem);
        // The first test keeps a more exact reason, such as an address that is not a web address,
        // from being replaced by this general one.
        if (problem.isEmpty() && answer.image.isEmpty())
            problem = QStringLiteral("the answer has no \"image\"");
    }
    if (!problem.isEmpty())
        answer.error = QStringLiteral("The advertisement server's answer is unusable: ") + problem;
    return answer;
}

// Asks the server for one advertisement and passes `done` the parsed answer. Each failure, from a
// missing server setting to an unreadable reply, arrives as an Answer with `error` set, so callers
// have a single path to check.
void AdServerComponent::fetchAd(const QString& format, const QString& unit, QSize size,
                                std::function<void(Answer)> done) {
    if (server_.isEmpty()) {
        // The answer is passed through Dispatch::onMain rather than given to `done` directly from
        // here.
        Dispatch::onMain([done] {
            Answer answer;
            answer.error = NoAdsComponent::errorText() +
                           QStringLiteral(": no advertisement server is set (AdServerURL)");
            done(answer);
        });
        return;
    }
    QUrl address = server_;
    QString path = server_.path();
    // Trailing slashes are dropped so that joining adds exactly one: "/ads//" becomes "/ads/ad",
    // and both "/" and an empty path become "/ad".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    address.setPath(path + QStringLiteral("/ad"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), format);
    query.addQueryItem(QStringLiteral("unit"), unit);
    query.addQueryItem(QStringLiteral("width"), QString::number(size.width()));
    query.addQueryItem(QStringLiteral("height"), QString::number(size.height()));
    // This replaces any query that the configured address carries itself.
    address.setQuery(query);
    QNetworkRequest request(address);
    // Redirects are followed, except from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    const bool native = format == QLatin1String("native");
    // The request address also serves as the base for relative picture addresses, even when a
    // redirect led elsewhere.
    RemoteRead::get(
        network_, request, limits_, this, [done, native, address](RemoteRead::Answer read) {
            if (!read.body) {
                Answer answer;
                answer.error =
                    QStringLiteral("The advertisement server did not answer: ") + read.error;
                done(answer);
                return;
            }
            done(readAnswer(*read.body, address, native));
        });
}

// Fetches the pictures side by side and calls `done` once, after the last has arrived or failed.
// Results keep the position of their address whatever order they arrive in, and an empty address
// gives a null picture without an error. The first error is kept, but the others are still waited
// for.
void AdServerComponent::fetchPictures(const QList<QUrl>& addresses, PicturesDone done) {
    struct Gather {
        QList<QImage> pictures;
        QString error;
        int left = 0;
        PicturesDone done;
    };
    // All the replies share this one record, which lives until the last callback holding it is
    // gone. It has no lock, so finishOne must not run on two threads at once; decoded pictures
    // return to the main thread for that reason.
    auto gather = std::make_shared<Gather>();
    gather->pictures.resize(addresses.size());
    // The full count is set before the loop, so an empty address finishing at once cannot end the
    // gathering early. For an icon address and an empty media address it goes from 2 to 1 during
    // the loop and reaches 0 when the icon is done.
    gather->left = int(addresses.size());
    gather->done = std::move(done);
    // With no addresses finishOne would never run, and `done` would never be called.
    if (addresses.isEmpty()) {
        gather->done({}, {});
        return;
    }
    RemoteRead::Limits pictureLimits = limits_;
    pictureLimits.maxBytes = kMaxPictureBytes;
    QPointer<AdServerComponent> self(this);
    for (int i = 0; i < addresses.size(); ++i) {
        auto finishOne = [gather, i](QImage picture, QString error) {
            gather->pictures[i] = std::move(picture);
            if (!error.isEmpty() && gather->error.isEmpty())
                gather->error = error;
            if (--gather->left == 0)
                gather->done(gather->pictures, gather->error);
        };
        if (addresses[i].isEmpty()) {
            finishOne({}, {});
            continue;
        }
        RemoteRead::get(
            network_, QNetworkRequest(addresses[i]), pictureLimits, this,
            [self, finishOne, address = addresses[i]](RemoteRead::Answer read) {
                if (!read.body) {
                    finishOne({}, QStringLiteral("A picture of the advertisement "
                                                 "did not arrive: ") +
                                      read.error);
                    return;
                }
                // Decoding a large picture on the main thread would stall the interface. The
                // worker only carries `self` along; it is tested after the return to the main
                // thread.
                Dispatch::onGlobal([self, finishOne, bytes = std::move(*read.body)] {
                    QString problem;
                    QImage picture = decodePicture(bytes, &problem);
                    Dispatch::onMain([self, finishOne, picture, problem] {
                        // Leaving without finishOne keeps the count above zero, so `done` is not
                        // called for a component that is gone.
                        if (!self)
                            return;
                        finishOne(picture, problem.isEmpty()
                                               ? QString()
                                               : QStringLiteral("The advertisement's ") + problem);
                    });
                });
            });
    }
}

// Makes the function that an advertisement runs when tapped, or an empty one when there is nowhere
// to go. The advertisement may outlive this component, in which case the tap does nothing.
std::function<void()> AdServerComponent::opener(const QUrl& target) {
    if (target.isEmpty())
        return {};
    QPointer<AdServerComponent> self(this);
    return [self, target] {
        if (self && self->openLink)
            self->openLink(target);
    };
}

// Serves both full-screen formats. `done` gets either an advertisement and no error, or a null
// pointer and the reason; it is not called if the component is destroyed while a reply is awaited.
void AdServerComponent::requestFullScreen(const QString& format, const QString& unit,
                                          FullScreenCallback done) {
    QPointer<AdServerComponent> self(this);
    const auto kind = format == QLatin1String("app_open") ? FullScreenAdScreen::Kind::AppOpen
                                                          : FullScreenAdScreen::Kind::Interstitial;
    fetchAd(format, unit, fullScreenSize, [self, done, kind](Answer answer) {
        if (!self)
            return;
        if (!answer.error.isEmpty()) {
            done(nullptr, answer.error);
            return;
        }
        // The component may also go away during this second wait, so `self` is tested again
        // inside. `answer` is copied into the callback because the target is needed only once the
        // picture is there.
        self->fetchPictures({answer.image},
                            [self, done, kind, answer](QList<QImage> pictures, QString error) {
                                if (!self)
                                    return;
                                if (!error.isEmpty()) {
                                    done(nullptr, error);
                                    return;
                                }
                                done(std::make_shared<PresentedFullScreenAd>(
                                         kind, pictures.value(0), self->opener(answer.target)),
                                     std::nullopt);
                            });
    });
}

void AdServerComponent::requestInterstitial(const QString& unitId, FullScreenCallback done) {
    requestFullScreen(QStringLiteral("interstitial"), unitId, std::move(done));
}

void AdServerComponent::requestAppOpen(const QString& unitId, FullScreenCallback done) {
    requestFullScreen(QStringLiteral("app_open"), unitId, std::move(done));
}

// Loads a picture into an existing view, reporting through the view's own fail() and receive().
// The view can be closed while the server is answering, so it is watched as well as the component,
// and both are tested after each wait. The size asked for is the view's size at the time of the
// call.
void AdServerComponent::loadBanner(BannerView* view) {
    QPointer<BannerView> banner(view);
    QPointer<AdServerComponent> self(this);
    fetchAd(QStringLiteral("banner"), view->adUnitID, view->size(), [self, banner](Answer answer) {
        if (!self || !banner)
            return;
        if (!answer.error.isEmpty()) {
            banner->fail(answer.error);
            return;
        }
        self->fetchPictures({answer.image},
                            [self, banner, answer](QList<QImage> pictures, QString error) {
                                if (!self || !banner)
                                    return;
                                if (!error.isEmpty())
                                    banner->fail(error);
                                else
                                    banner->receive(pictures.value(0), self->opener(answer.target));
                            });
    });
}

void AdServerComponent::requestNative(const QString& unitId, NativeCallback done) {
    QPointer<AdServerComponent> self(this);
    fetchAd(QStringLiteral("native"), unitId, QSize(350, 232), [self, done](Answer answer) {
        if (!self)
            return;
        if (!answer.error.isEmpty()) {
            done(nullptr, answer.error);
            return;
        }
        // The order here fixes the meaning of pictures 0 and 1 below. An advertisement without an
        // icon or media still succeeds with a null picture in that place, but an address that
        // fails to load fails the whole request.
        self->fetchPictures({answer.icon, answer.media},
                            [self, done, answer](QList<QImage> pictures, QString error) {
                                if (!self)
                                    return;
                                if (!error.isEmpty()) {
                                    done(nullptr, error);
                                    return;
                                }
                                // The advertisement is built only after both pictures are settled,
                                // so the callback never receives one that is still filling in.
                                auto ad = std::make_shared<NativeAd>();
                                ad->headline = answer.headline;
                                ad->body = answer.body;
                                ad->callToAction = answer.callToAction;
                                ad->advertiser = answer.advertiser;
                                ad->starRating = answer.starRating;
                                ad->icon = pictures.value(0);
                                ad->media = pictures.value(1);
                                ad->target = answer.target;
                                ad->open = self->opener(answer.target);
                                done(ad, std::nullopt);
                            });
    });
}
