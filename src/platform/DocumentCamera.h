#pragma once

#include "Screen.h"

#include <QImage>
#include <QList>
#include <QString>
#include <functional>

// What the document camera hands back: the pages taken, cropped and straightened, in
// the order they were taken.
struct DocumentCameraScan {
    QList<QImage> pages;
    int pageCount() const { return int(pages.size()); }
    QImage imageOfPage(int index) const { return pages.value(index); }
};

// The document camera screen (storyboard identifier "DocumentCamera"). Whoever presents it
// sets the three callbacks; exactly one of them runs, and the presenter dismisses it.
class DocumentCameraViewController : public Screen {
    Q_OBJECT
public:
    // Whether this machine can scan documents: a camera, or a configured camera source.
    virtual bool isSupported() const = 0;

    std::function<void(const DocumentCameraScan&)> didFinishWithScan;
    std::function<void(const QString& error)> didFailWithError;
    std::function<void()> didCancel;

protected:
    // Runs the callback for the outcome, once.
    void finishWithScan(const DocumentCameraScan& scan);
    void failWithError(const QString& error);
    void cancel();

private:
    bool finished_ = false;
};

inline const QString documentCameraIdentifier = QStringLiteral("DocumentCamera");
