/*
 * Tells whether the machine is online and reports changes to that answer. The constructor picks
 * between Qt's network backend and a two-second poll, and startNotifier starts the matching watch.
 * Signal and timer both end in recheck, which compares a fresh isConnected with last_ and emits
 * only on a difference.
 */
#include "ConnectivityMonitor.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace {
// Loads a reachability backend once per process; answers whether one is in use.
bool networkInformationAvailable() {
    // The static initialiser runs once, even with several threads calling, so a failed load is not
    // tried again.
    static const bool loaded = [] {
        if (QNetworkInformation::instance())
            return true;
        return QNetworkInformation::loadBackendByFeatures(
            QNetworkInformation::Feature::Reachability);
    }();
    auto* info = QNetworkInformation::instance();
    // A backend that cannot tell (Unknown) is no better than the interface watch.
    return loaded && info && info->reachability() != QNetworkInformation::Reachability::Unknown;
}
} // namespace

std::unique_ptr<ConnectivityMonitor> SystemConnectivityMonitor::create() {
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<ConnectivityMonitor>(new SystemConnectivityMonitor());
}

SystemConnectivityMonitor::SystemConnectivityMonitor() {
    useNetworkInformation_ = networkInformationAvailable();
    last_ = isConnected();
    poll_.setInterval(2000);
    connect(&poll_, &QTimer::timeout, this, &SystemConnectivityMonitor::recheck);
}

bool SystemConnectivityMonitor::interfacesConnected() const {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        // One such interface with an address is enough; this shows a link, not that the internet
        // answers.
        if (!iface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

bool SystemConnectivityMonitor::isConnected() const {
    if (useNetworkInformation_) {
        if (auto* info = QNetworkInformation::instance()) {
            const auto r = info->reachability();
            // The backend may turn Unknown after construction; the answer then comes from the
            // interfaces.
            if (r != QNetworkInformation::Reachability::Unknown)
                return r != QNetworkInformation::Reachability::Disconnected;
        }
    }
    return interfacesConnected();
}

void SystemConnectivityMonitor::recheck() {
    const bool now = isConnected();
    if (now != last_) {
        last_ = now;
        Q_EMIT reachabilityChanged(this);
    }
}

bool SystemConnectivityMonitor::startNotifier() {
    // Takes a new baseline, so a change from before the start is not reported.
    last_ = isConnected();
    if (useNetworkInformation_) {
        if (auto* info = QNetworkInformation::instance()) {
            informationWatch_ = connect(info, &QNetworkInformation::reachabilityChanged, this,
                                        &SystemConnectivityMonitor::recheck, Qt::QueuedConnection);
            return true;
        }
    }
    poll_.start();
    return true;
}

void SystemConnectivityMonitor::stopNotifier() {
    poll_.stop();
    // Disconnecting an empty handle does nothing, so this also serves the polling case.
    disconnect(informationWatch_);
}

bool connectionAvailable(const std::function<std::unique_ptr<ConnectivityMonitor>()>& make,
                         bool* monitorMissing) {
    std::unique_ptr<ConnectivityMonitor> monitor;
    if (make)
        monitor = make();
    // Lets the caller tell an assumed yes from a measured one.
    if (monitorMissing)
        *monitorMissing = !monitor;
    return !monitor || monitor->isConnected();
}
