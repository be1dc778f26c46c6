// The window program's command line.
//
//   tavro-wallet [--default-node URL --default-network ID] [--devnet-web ORIGIN]
//                [--automation [--secret-clipboard-ms MS]] [--assets-dir DIR] [LINK]
//   tavro-wallet --help | --version
//
// LINK: a payment link ("tavro:ADDRESS?amount=…"), as the desktop entry's
// scheme handler passes it: the window opens Send filled from it.
// --help / --version: print and exit before any display is opened.
// --default-node / --default-network: the node the page is offered while the
// data folder stores none (the demo points a new wallet at the devnet).
// --devnet-web: the devnet's web services and IPFS gateway (default: the
// build setting, http://127.0.0.1:8080), for a devnet on other ports.
// --automation: let a WebDriver session (WebKitWebDriver) drive the window,
// for journeys in the real web engine. Never set for a user.
// --secret-clipboard-ms: how long a copied recovery phrase stays on the
// clipboard (default 60,000 ms), so journeys need not wait a minute; only
// with --automation.
// --assets-dir: serve a front-end build from that folder in place of the
// embedded one, so journeys see a fresh UI without relinking. Development only.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/node/node_settings.h"

namespace tavro::host {

struct WindowOptions {
  bool help = false;
  bool version = false;
  bool automation = false;
  std::optional<engine::NodeSettings> defaultNode;  // none: the mainnet preset
  std::string devnetWeb;                             // empty: the build setting
  std::filesystem::path assetsDir;                   // empty: the embedded front-end
  std::optional<std::chrono::milliseconds> secretClipboardLifetime;  // none: the default
  std::optional<std::string> paymentLink;                            // none: no link given
};

inline constexpr char kWindowUsage[] =
    "usage: tavro-wallet [--default-node URL --default-network ID] [--devnet-web ORIGIN]\n"
    "                    [--automation [--secret-clipboard-ms MS]] [--assets-dir DIR] [LINK]\n"
    "       tavro-wallet --help | --version\n";

// The text of --help: the usage and what each flag does.
inline constexpr char kWindowHelp[] =
    "Tavro Wallet: a self-custodial desktop wallet for the Tavro network.\n"
    "\n"
    "  --default-node URL       node offered while no node is saved (ws://HOST:PORT)\n"
    "  --default-network ID     network of that node (mainnet, testnet, testnet-N, simnet, devnet)\n"
    "  --devnet-web ORIGIN      web services of a local devnet (http://HOST:PORT)\n"
    "  --automation             let a WebDriver session drive the window (testing)\n"
    "  --secret-clipboard-ms MS with --automation: how long a copied phrase stays (testing)\n"
    "  --assets-dir DIR         serve the interface from DIR (development)\n"
    "  LINK                     a payment link (tavro:ADDRESS?amount=...): opens Send filled in\n"
    "  --help                   print this help and exit\n"
    "  --version                print the version and exit\n"
    "\n"
    "Data folder: $XDG_DATA_HOME/tavro-wallet (~/.local/share/tavro-wallet).\n";

// Parses argv[1..]; throws tavro::Error naming an unknown flag, a missing
// value, half of the node pair, an argument that is neither a flag nor a
// payment link, a second link, a node that is not ws(s)://HOST:PORT on a
// known network, or a clipboard time without --automation.
WindowOptions parseWindowOptions(int argc, char** argv);

}  // namespace tavro::host
