// The window program's command line.
//
//   tavro-wallet [--default-node URL --default-network ID]
//
// --default-node / --default-network: the node the page is offered while the
// data folder stores none (the demo points a new wallet at the devnet).
#pragma once

#include <optional>

#include "engine/node_settings.h"

namespace tavro::host {

struct WindowOptions {
  bool help = false;
  std::optional<engine::NodeSettings> defaultNode;  // none: the mainnet preset
};

inline constexpr char kWindowUsage[] =
    "usage: tavro-wallet [--default-node URL --default-network ID]\n";

// Parses argv[1..]; throws tavro::Error naming an unknown flag, a missing
// value, half of the node pair or a node that is not ws(s)://HOST:PORT on a
// known network.
WindowOptions parseWindowOptions(int argc, char** argv);

}  // namespace tavro::host
