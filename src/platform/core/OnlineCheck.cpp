/*
 * Tells whether the system reports a network connection without sending anything.
 * systemReportsConnection asks three sources in order: a test override, then Qt's reachability
 * backend, then the list of network interfaces. The first source that gives a definite answer
 * decides.
 */
#include "platform/core/OnlineCheck.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QNetworkInterface>

namespace bvt {

// Set only through testing::setOnlineOverride; nullopt lets the system answer.
static std::optional<bool> s_override;

namespace testing {
void setOnlineOverride(std::optional<bool> online) { s_override = online; }
} // namespace testing

static bool someInterfaceIsConnected()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : interfaces) {
        const auto flags = nic.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack) && !nic.addressEntries().isEmpty())
            return true;
    }
    return false;
}

// The reachability report, or nothing when no backend can tell. Backends are plugins,
// which need the application object.
static std::optional<bool> reportedReachability()
{
    // Without an application object no backend plugin can load, so the interface list decides.
    if (!QCoreApplication::instance())
        return std::nullopt;
    // Loads a reachability backend once; later calls reuse the instance.
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return std::nullopt;
    switch (QNetworkInformation::instance()->reachability()) {
    case QNetworkInformation::Reachability::Online:
    // Reaching only some sites still counts as connected.
    case QNetworkInformation::Reachability::Site:
        return true;
    case QNetworkInformation::Reachability::Disconnected:
    // A local network alone counts as offline.
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return std::nullopt;
}

bool systemReportsConnection()
{
    if (s_override)
        return *s_override;
    if (const auto reachable = reportedReachability())
        return *reachable;
    // Counts an interface as connected when it is up, running, not loopback and has an address.
    return someInterfaceIsConnected();
}

} // namespace bvt
