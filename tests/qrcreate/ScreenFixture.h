#pragma once

#include "support/LogCapture.h"
#include "support/TestUtil.h"

#include "ads/AdHooks.h"
#include "components/GifCodec.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/ResourceBundle.h"
#include "platform/Screen.h"
#include "platform/Storyboard.h"
#include "qrcreate/PreviewDiskCache.h"
#include "qrcreate/QRCreateScreens.h"
#include "settings/RemoteSettings.h"
#include "templates/Template.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Stands in for the result screen: records what the creator hands over.
class FakeResultScreen : public Screen {
    Q_OBJECT
    Q_PROPERTY(QImage qrImage MEMBER qrImage)
public:
    QImage qrImage;
    QString payload;
    std::optional<Template> templ;
    int animatedStarts = 0;

    Q_INVOKABLE void startAnimatedResult(const QString& text, const Template& t) {
        payload = text;
        templ = t;
        ++animatedStarts;
    }
};

// Stands in for the template workbench.
class FakeWorkbench : public Screen {
    Q_OBJECT
};

// A phone window with the gallery and the creator registered, over a small bundle of its
// own that each test fills.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bundle_.isValid());
        ResourceBundle::setMainRoot(bundle_.path());
        PreviewDiskCache::clear(); // every test starts without rendered previews on disk
        Navigator::setAnimationDuration(0);
        RemoteSettings::reset();
        setAdsComponent(nullptr);
        registerQRCreateScreens();
        registerScreenClass<FakeResultScreen>(QStringLiteral("ShowQRCode"));
        registerScreenClass<FakeWorkbench>(QStringLiteral("CustomQRGenerateVC"));
        storyboard_ = std::make_unique<Storyboard>(QStringLiteral("Main"), &services_);
        window_ = std::make_unique<PhoneWindow>(storyboard_.get());
        window_->show();
        window_->activateWindow();
        nav()->setRoot(new Screen);
    }
    void TearDown() override {
        window_.reset();
        ResourceBundle::setMainRoot(QString());
    }

    Navigator* nav() const { return window_->navigator(); }
    PhoneWindow* window() const { return window_.get(); }
    Storyboard* storyboard() const { return storyboard_.get(); }
    Screen* top() const { return nav()->stack().last(); }
    template <class T> T* push(const QString& identifier) {
        auto* screen = qobject_cast<T*>(storyboard_->instantiate(identifier));
        nav()->push(screen, false);
        return screen;
    }

    QString path(const QString& relative) const { return bundle_.filePath(relative); }
    void write(const QString& relative, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A plain template: a dark code on a light colour of its own.
    void writeTemplate(qint64 number, const QByteArray& json = {}) {
        const QByteArray body =
            json.isEmpty() ? QByteArray(R"({"background": {"color": "#F4F8FD"}})") : json;
        write(QStringLiteral("data%1.json").arg(number), body);
    }
    // A small looping background of three colours for animated templates.
    void writeGif(const QString& relative) {
        std::vector<GifFrame> frames;
        for (QColor color : {QColor(250, 240, 200), QColor(210, 235, 250), QColor(230, 250, 215)}) {
            QImage image(QSize(120, 120), QImage::Format_ARGB32_Premultiplied);
            image.fill(color);
            frames.push_back({image, 100});
        }
        write(relative, GifCodec::encode(frames).value_or(QByteArray()));
    }

    // The visible alert's title, message and buttons, or empty when none is up.
    QStringList alert() const {
        AlertController* a = nav()->currentAlert();
        if (!a)
            return {};
        return QStringList{a->title(), a->message()} + a->actionTitles();
    }

    LogCapture log;

private:
    QTemporaryDir bundle_;
    Services services_;
    std::unique_ptr<Storyboard> storyboard_;
    std::unique_ptr<PhoneWindow> window_;
};

// Controls a person can press or type into that have no name for a screen reader.
inline QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w);
        if (control && w->isVisibleTo(root) && w->accessibleName().trimmed().isEmpty())
            unnamed << (w->metaObject()->className() + QStringLiteral(" ") + w->objectName());
    }
    return unnamed;
}
