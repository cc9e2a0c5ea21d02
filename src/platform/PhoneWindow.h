#pragma once

#include <QMargins>
#include <QWidget>
#include <functional>
#include <memory>

class Navigator;
class Storyboard;

// The phone-shaped main window: 390 × 844 points, one navigation stack, a
// status bar strip at the top and a home indicator at the bottom.
class PhoneWindow : public QWidget {
    Q_OBJECT
public:
    explicit PhoneWindow(Storyboard* storyboard, QWidget* parent = nullptr);
    ~PhoneWindow() override;

    Navigator* navigator() const { return navigator_; }
    QMargins safeAreaInsets() const { return QMargins(0, 47, 0, 34); }

    // Called when the window comes back from being minimised or hidden.
    std::function<void()> onEnterForeground;
    // Called whenever the window becomes the active one.
    std::function<void()> onBecomeActive;
    // Local files dropped on the window, when something takes them.
    std::function<void(const QStringList&)> onFilesDropped;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* host_ = nullptr;
    QWidget* homeIndicator_ = nullptr;
    Navigator* navigator_ = nullptr;
    bool wasMinimized_ = false;
};
