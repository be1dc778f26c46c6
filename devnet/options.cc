/*
 * Turns the argument list after the program name into DevnetOptions: each flag is read together
 * with the value that follows it, and every number goes through one strict parser with its own
 * ceiling. Every error throws tavro::Error carrying the usage text. Flags not given keep the
 * defaults of DevnetOptions, and the control token is never set here.
 */
#include "devnet/options.h"

#include <charconv>
#include <limits>

#include "sdk/error.h"

namespace tavro::devnet {
namespace {

// Accepts only plain decimal digits that fill the whole text: from_chars refuses a sign or a
// leading space, the end check refuses trailing text such as "80x", overflow of uint64_t sets ec,
// and the cap is checked last, so "--rpc-port 70000" fails against 65535.
uint64_t parseUnsigned(std::string_view flag, std::string_view text, uint64_t max) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) {
    throw Error(std::string(flag) + ": expected a whole number up to " + std::to_string(max) +
                ", got \"" + std::string(text) + "\"\n" + usageText());
  }
  return value;
}

}  // namespace

std::string usageText() {
  return "usage: tavro-devnet [--rpc-port 23610] [--http-port 8080] [--block-ms 1000]\n"
         "                    [--daa-per-block 1] [--parallel 1] [--miners 6] [--mine-to ADDRESS] [--seed N]\n"
         "                    [--data-dir DIR] [--user-tx-maturity 0] [--announce-network ID]";
}

DevnetOptions parseCommandLine(std::span<const std::string_view> args) {
  DevnetOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view flag = args[i];
    if (flag == "--help" || flag == "-h") throw Error(usageText());
    // Every accepted flag takes a value, so a last argument with nothing after it ends up here
    // whether the flag is known or not; help is checked first, so it needs no value.
    if (i + 1 >= args.size()) {
      throw Error("unknown flag or missing value: " + std::string(flag) + "\n" + usageText());
    }
    std::string_view value = args[++i];
    if (flag == "--rpc-port") {
      // The caps fit the target types, so the narrowing casts keep the parsed number.
      options.rpcPort = static_cast<uint16_t>(parseUnsigned(flag, value, 65535));
    } else if (flag == "--http-port") {
      options.httpPort = static_cast<uint16_t>(parseUnsigned(flag, value, 65535));
    } else if (flag == "--block-ms") {
      options.blockMs = static_cast<uint32_t>(parseUnsigned(flag, value, 3'600'000));
    } else if (flag == "--daa-per-block") {
      options.daaPerBlock = parseUnsigned(flag, value, 1'000'000);
      // Zero passes the parser but is refused here, unlike --block-ms and --miners, where zero is
      // kept.
      if (options.daaPerBlock == 0) throw Error("--daa-per-block must be at least 1");
    } else if (flag == "--parallel") {
      options.parallel = static_cast<uint32_t>(parseUnsigned(flag, value, 16));
      if (options.parallel == 0) throw Error("--parallel must be at least 1");
    } else if (flag == "--miners") {
      options.miners = static_cast<uint32_t>(parseUnsigned(flag, value, 128));
    } else if (flag == "--mine-to") {
      options.mineTo = std::string(value);
    } else if (flag == "--seed") {
      options.seed = parseUnsigned(flag, value, std::numeric_limits<uint64_t>::max());
    } else if (flag == "--data-dir") {
      if (value.empty()) throw Error("--data-dir needs a folder");
      options.dataDir = std::filesystem::path(value);
    } else if (flag == "--user-tx-maturity") {
      options.userTxMaturity = parseUnsigned(flag, value, 1'000'000);
    } else if (flag == "--announce-network") {
      if (value.empty()) throw Error("--announce-network needs a network id");
      options.announceNetwork = std::string(value);
    } else {
      throw Error("unknown flag: " + std::string(flag) + "\n" + usageText());
    }
  }
  return options;
}

}  // namespace tavro::devnet
