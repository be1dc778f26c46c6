/*
 * Turns an outpoint into its text key; index 3 of a transaction gives "<hex>:3".
 */
#include "engine/coins/coin_record.h"

#include "sdk/hex.h"

namespace tavro::engine {

std::string outpointKey(const sdk::Outpoint& outpoint) {
  std::string key = sdk::toHex(outpoint.transactionId);
  key += ':';
  key += std::to_string(outpoint.index);
  return key;
}

}  // namespace tavro::engine
