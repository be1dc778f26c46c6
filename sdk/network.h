// Network identifiers and the address prefix of each network.
#pragma once

#include <string>
#include <string_view>

namespace tavro::sdk {

// "mainnet" -> "tavro"; "testnet" and "testnet-<n>" -> "tavrotest";
// "simnet" -> "tavrosim"; "devnet" -> "tavrodev". Throws tavro::Error for any
// other network id.
std::string addressPrefixFor(std::string_view networkId);

// True for the four prefixes above.
bool isKnownAddressPrefix(std::string_view prefix);

}  // namespace tavro::sdk
