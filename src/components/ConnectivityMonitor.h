#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

// Answers whether a network connection is available and notifies every time
// that answer changes (on the main thread).
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ConnectivityMonitor() override = default;

    virtual bool isConnected() const = 0;
    // Starts change notifications; false when this monitor cannot watch.
    virtual bool startNotifier() = 0;
    virtual void stopNotifier() = 0;

Q_SIGNALS:
    // `monitor` is the object whose answer changed.
    void reachabilityChanged(QObject* monitor);
};

// Asks a new monitor from `make` whether a connection is available. Without a monitor
// nothing can tell that the machine is offline, so the answer is yes.
bool connectionAvailable(const std::function<std::unique_ptr<ConnectivityMonitor>()>& make,
                         bool* monitorMissing = nullptr);

// The system's answer: QNetworkInformation where a backend loads, otherwise a
// watch of the network interfaces (an interface that is up, running, not a
// loopback and has an address).
class SystemConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    // Never fails hard: without any backend it still answers from the interfaces.
    static std::unique_ptr<ConnectivityMonitor> create();

    bool isConnected() const override;
    bool startNotifier() override;
    void stopNotifier() override;

private:
    SystemConnectivityMonitor();
    bool interfacesConnected() const;
    void recheck();

    bool useNetworkInformation_ = false;
    bool last_ = false;
    QTimer poll_;
    QMetaObject::Connection informationWatch_;
};
