#pragma once

#include "RendererFixture.h"
#include "support/AccessibilityWalk.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/PhotoLibrary.h"
#include "platform/Screen.h"
#include "platform/ShareSheet.h"
#include "platform/Storyboard.h"
#include "templates/TemplateScreens.h"

#include <QFile>
#include <QPointer>
#include <memory>
#include <vector>

// A photo library that keeps what it is given and answers as the test says, later, on the
// main queue as the real one does.
class FakePhotoLibrary : public PhotoLibrary {
public:
    Outcome answer{true, {}, {}};
    std::vector<QImage> images;
    std::vector<QByteArray> assets;

    void saveImage(const QImage& image, Completion completion) override {
        images.push_back(image);
        Dispatch::onMain([completion, a = answer] { completion(a); });
    }
    void addPhotoAsset(const QByteArray& bytes, Completion completion) override {
        assets.push_back(bytes);
        Dispatch::onMain([completion, a = answer] { completion(a); });
    }
    size_t calls() const { return images.size() + assets.size(); }
};

// A share sheet that records what it was handed (a file's bytes as they were then).
class FakeShareSheet : public ShareSheet {
public:
    struct Shown {
        ShareItem item;
        QPointer<QWidget> anchor;
        QByteArray fileBytes;
    };
    std::vector<Shown> shown;

    void present(Navigator*, QWidget* anchor, const ShareItem& item,
                 std::function<void()> appeared) override {
        Shown entry{item, anchor, {}};
        if (item.isFile()) {
            QFile file(item.filePath);
            if (file.open(QIODevice::ReadOnly))
                entry.fileBytes = file.readAll();
        }
        shown.push_back(entry);
        if (appeared)
            appeared();
    }
};

// The window with its navigation stack over the renderer fixture's bundle, with fakes for
// the photo library and the share sheet.
class ScreenTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        Navigator::setAnimationDuration(0);
        registerTemplateScreens();
        services.photoLibrary = &library;
        services.shareSheet = &sheet;
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        nav()->setRoot(new Screen());
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RendererTest::TearDown();
    }

    Navigator* nav() const { return window->navigator(); }
    template <class T> T* make(const QString& identifier) {
        return qobject_cast<T*>(storyboard->instantiate(identifier));
    }
    AlertController* waitForAlert(int ms = 8000) {
        waitUntil([&] { return nav()->currentAlert() != nullptr; }, ms);
        return nav()->currentAlert();
    }

    FakePhotoLibrary library;
    FakeShareSheet sheet;
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
};
