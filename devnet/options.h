// Command-line options of tavro-devnet and their parsing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavro::devnet {

struct DevnetOptions {
  uint16_t rpcPort = 23610;   // 0: pick a free port
  uint16_t httpPort = 8080;   // 0: pick a free port
  uint32_t blockMs = 1000;    // one block per interval; 0: mine only on request
  uint64_t daaPerBlock = 1;   // virtual DAA score added by every block
  uint32_t miners = 6;        // simulated AI miners
  uint32_t parallel = 1;      // blocks mined beside each other per interval, on the same tips
  std::string mineTo;         // when set, every coinbase pays this address
  uint64_t seed = 1;          // makes miner keys, answers and timings repeatable
  std::optional<std::filesystem::path> dataDir;  // none: chain kept in memory
  // Extra DAA age an ordinary (non-coinbase) input must reach; 0 like a
  // real node. Raised to exercise a wallet's maturity escalation.
  uint64_t userTxMaturity = 0;
  // The network id the RPC answers announce in place of the chain's own
  // (addresses stay the chain's): lets a wallet meet a node of "another
  // network".
  std::optional<std::string> announceNetwork;
  // Required by the /devnet/ controls and the faucet form; not a flag, so
  // that other local users cannot read it from the process list.
  std::string controlToken;
};

// Parses argv[1..]; throws tavro::Error with a usage message on any unknown
// flag, missing value or value out of range.
DevnetOptions parseCommandLine(std::span<const std::string_view> args);

// The usage text printed for --help and after a bad flag.
std::string usageText();

}  // namespace tavro::devnet
