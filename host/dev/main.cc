// tavro-wallet-dev: serves the embedded front-end and the bridge to a browser
// on 127.0.0.1, for development and end-to-end tests.
//
//   tavro-wallet-dev --data-dir DIR [--port 1420] [--devnet-web ORIGIN]
//                    [--assets-dir DIR] [--default-node URL --default-network ID]
//
// --data-dir is required: the development server never falls back to the
// desktop wallet's own folder. The page's token comes from TAVRO_DEV_TOKEN
// (never a flag, which other local users could read from the process list),
// else it is random.
// --assets-dir serves a front-end build from that folder (say ui/dist) in
// place of the embedded table, so UI changes show without relinking.
// --default-node and --default-network name the node the page is offered
// when the data folder stores none (the demo points it at the devnet).
//
// Prints "listening on http://127.0.0.1:PORT/?token=TOKEN" once ready;
// SIGINT and SIGTERM stop it.
#include <sodium.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "engine/engine_runtime.h"
#include "host/core/asset_table.h"
#include "host/core/bridge.h"
#include "host/core/core_dumps.h"
#include "host/core/default_node.h"
#include "host/core/escrow_cert_save.h"
#include "host/core/asset_folder.h"
#include "host/dev/dev_server.h"
#include "sdk/error.h"
#include "tavro/build_settings.h"

namespace {

using tavro::Error;

struct Options {
  bool help = false;
  uint16_t port = 1420;
  std::filesystem::path dataDir;
  std::string devnetWeb = tavro::build::kDevnetWebOrigin;
  std::filesystem::path assetsDir;  // empty: the embedded table
  std::optional<tavro::engine::NodeSettings> defaultNode;  // none: the mainnet preset
};

constexpr char kUsage[] =
    "usage: tavro-wallet-dev --data-dir DIR [--port 1420] [--devnet-web ORIGIN]\n"
    "                        [--assets-dir DIR] [--default-node URL --default-network ID]\n"
    "The page's token is TAVRO_DEV_TOKEN from the environment, else random.\n";

bool isTokenText(const std::string& token) {
  if (token.empty() || token.size() > 256) return false;
  for (char c : token) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

Options parseOptions(int argc, char** argv) {
  Options options;
  std::string defaultNodeUrl, defaultNetworkId;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "--help") {
      options.help = true;
      return options;
    }
    if (i + 1 >= argc) throw Error("missing value for " + name);
    std::string value = argv[++i];
    if (name == "--port") {
      unsigned port = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || end != value.data() + value.size() || port > 65535) {
        throw Error("invalid port: " + value);
      }
      options.port = static_cast<uint16_t>(port);
    } else if (name == "--data-dir") {
      if (value.empty()) throw Error("--data-dir needs a folder");
      options.dataDir = value;
    } else if (name == "--devnet-web") {
      if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
        throw Error("the devnet web origin must start with http:// or https://");
      }
      options.devnetWeb = value;
    } else if (name == "--assets-dir") {
      if (value.empty()) throw Error("--assets-dir needs a folder");
      options.assetsDir = value;
    } else if (name == "--default-node") {
      defaultNodeUrl = value;
    } else if (name == "--default-network") {
      defaultNetworkId = value;
    } else {
      throw Error("unknown option " + name);
    }
  }
  if (!defaultNodeUrl.empty() || !defaultNetworkId.empty()) {
    if (defaultNodeUrl.empty() || defaultNetworkId.empty()) {
      throw Error("--default-node and --default-network go together");
    }
    options.defaultNode = tavro::host::parseDefaultNode(defaultNodeUrl, defaultNetworkId);
  }
  if (options.dataDir.empty()) {
    throw Error("--data-dir is required (a folder of its own: the development server never uses the wallet's folder)");
  }
  return options;
}

// TAVRO_DEV_TOKEN when set, else a random token.
std::string pageToken() {
  if (const char* chosen = std::getenv("TAVRO_DEV_TOKEN")) {
    if (!isTokenText(chosen)) throw Error("TAVRO_DEV_TOKEN must be letters, digits, '-' or '_' (at most 256)");
    return chosen;
  }
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

int run(const Options& options) {
  std::string token = pageToken();
  // A wrong folder stops the start before the engine touches the data folder.
  tavro::host::AssetLookup assets = options.assetsDir.empty() ? tavro::host::tableAssets(tavro::host::embeddedAssets())
                                                              : tavro::host::folderAssets(options.assetsDir);
  tavro::engine::EngineRuntimeOptions runtimeOptions;
  runtimeOptions.dataDir = options.dataDir;
  runtimeOptions.devnetWebOrigin = options.devnetWeb;
  runtimeOptions.fallbackNode = options.defaultNode;
  tavro::engine::EngineRuntime runtime(std::move(runtimeOptions));

  tavro::host::Bridge bridge(runtime);
  std::filesystem::path downloads = runtime.dataDir() / "downloads";
  // Headless stand-in for the save dialog: always the downloads folder.
  bridge.registerHostCommand("save_escrow_cert", [downloads](nlohmann::json args, auto resolve, auto reject) {
    auto cert = args.find("cert");
    if (cert == args.end() || !cert->is_string()) {
      reject("argument 'cert' must be a string");
      return;
    }
    try {
      resolve(tavro::host::saveEscrowCert(cert->get<std::string>(), [&]() -> std::optional<std::filesystem::path> {
        std::filesystem::create_directories(downloads);
        return downloads / "escrow.cert";
      }));
    } catch (const std::exception& error) {
      reject(error.what());
    }
  });

  boost::asio::io_context io;
  tavro::host::DevServer server(io, bridge, std::move(assets), token, options.port);
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](boost::system::error_code error, int) {
    if (error) return;
    server.stop();
    io.stop();
  });
  server.start();
  std::cout << "listening on http://127.0.0.1:" << server.port() << "/?token=" << token << std::endl;
  io.run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tavro::host::disableCoreDumps();
  if (sodium_init() < 0) {
    std::cerr << "tavro-wallet-dev: could not initialise libsodium\n";
    return 1;
  }
  Options options;
  try {
    options = parseOptions(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "tavro-wallet-dev: " << error.what() << "\n" << kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  try {
    return run(options);
  } catch (const std::exception& error) {
    std::cerr << "tavro-wallet-dev: " << error.what() << "\n";
    return 1;
  }
}
