/*
 * Maps a network id to its address prefix and tells whether a prefix is one of the four known
 * ones; an unknown id throws tavro::Error.
 */
#include "sdk/network.h"

#include <algorithm>
#include <array>

#include "sdk/error.h"

namespace tavro::sdk {

namespace {

// The four prefixes addressPrefixFor can return; isKnownAddressPrefix accepts exactly these and
// nothing else.
constexpr std::array<std::string_view, 4> kPrefixes = {"tavro", "tavrotest", "tavrosim", "tavrodev"};

// "testnet-" followed by a decimal suffix, e.g. "testnet-10".
bool isNumberedTestnet(std::string_view id) {
  constexpr std::string_view kStem = "testnet-";
  // Refuses a bare "testnet-" and suffixes longer than nine digits: "testnet-10" (10 characters)
  // reaches the digit check, "testnet-" (8) does not.
  if (!id.starts_with(kStem) || id.size() == kStem.size() || id.size() > kStem.size() + 9) return false;
  id.remove_prefix(kStem.size());
  return std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string addressPrefixFor(std::string_view networkId) {
  if (networkId == "mainnet") return "tavro";
  if (networkId == "testnet" || isNumberedTestnet(networkId)) return "tavrotest";
  if (networkId == "simnet") return "tavrosim";
  if (networkId == "devnet") return "tavrodev";
  // Only the first 64 characters of the id go into the message, so a very long id cannot make the
  // error text grow without bound.
  throw Error("Unknown network id \"" + std::string(networkId.substr(0, 64)) + "\".");
}

bool isKnownAddressPrefix(std::string_view prefix) {
  return std::find(kPrefixes.begin(), kPrefixes.end(), prefix) != kPrefixes.end();
}

}  // namespace tavro::sdk
