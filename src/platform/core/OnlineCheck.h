#pragma once
// Whether the system reports a network connection. Sends nothing over the network.
#include <optional>

namespace bvt {

// The system's reachability report where a backend is available, else whether some
// interface is up, running, not loopback and has an address.
bool systemReportsConnection();

namespace testing {
// A fixed answer for systemReportsConnection(); std::nullopt asks the system again.
void setOnlineOverride(std::optional<bool> online);
} // namespace testing

} // namespace bvt
