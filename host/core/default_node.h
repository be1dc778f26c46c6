// The node a program start suggests for when none is stored (the window's
// and the development server's --default-node / --default-network).
#pragma once

#include <string>

#include "engine/node/node_settings.h"

namespace tavro::host {

// Checks a command-line node: `url` is "ws://" or "wss://", a host, ":" and a
// port (1–65535); `networkId` is a network the wallet knows. Throws
// tavro::Error naming the fault.
engine::NodeSettings parseDefaultNode(const std::string& url, const std::string& networkId);

}  // namespace tavro::host
