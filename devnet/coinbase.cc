/*
 * Builds the coinbase transaction that opens each block and the tag text carried at the end of its
 * payload. makeCoinbase writes the fixed fields first, then appends the text from
 * coinbaseExtraData, so readers find the tags right after the payee script.
 */
#include "devnet/coinbase.h"

#include "sdk/error.h"
#include "sdk/tx_encoding.h"

namespace tavro::devnet {

std::string coinbaseExtraData(const CoinbaseTags& tags) {
  std::string text = "/tavro-devnet";
  // With variant "lane:2" and ids "a" and "b" and no escrow key, the text is
  // "/tavro-devnet/lane:2/ai:cap:a,b"; the parts always appear in this order.
  if (!tags.variant.empty()) text += "/" + tags.variant;
  if (!tags.escrowKeyHex.empty()) text += "/escrow:" + tags.escrowKeyHex;
  if (!tags.modelIdsHex.empty()) {
    text += "/ai:cap:";
    for (size_t i = 0; i < tags.modelIdsHex.size(); ++i) {
      if (i > 0) text += ",";
      text += tags.modelIdsHex[i];
    }
  }
  return text;
}

sdk::Transaction makeCoinbase(uint64_t blueScore, sdk::Tavi reward,
                              const sdk::ScriptPublicKey& payee, const CoinbaseTags& tags) {
  namespace enc = sdk::encoding;
  // The script length goes into the payload as one byte, so a longer script is refused instead of
  // having its length cut short.
  if (payee.script.size() > 255) throw Error("coinbase payee script too long");
  sdk::Transaction tx;
  tx.subnetworkId = kCoinbaseSubnetworkId;
  tx.outputs.push_back({reward, payee});
  // The order of these writes fixes the offsets: 8 + 8 + 2 + 1 bytes come before the script, so a
  // 34-byte script puts the extra text at byte 53.
  enc::putU64(tx.payload, blueScore);
  enc::putU64(tx.payload, reward);
  enc::putU16(tx.payload, payee.version);
  enc::putU8(tx.payload, static_cast<uint8_t>(payee.script.size()));
  enc::putRaw(tx.payload, payee.script);
  std::string extra = coinbaseExtraData(tags);
  enc::putRaw(tx.payload, enc::textBytes(extra));
  return tx;
}

// Only the subnetwork is checked, so any transaction on that subnetwork counts, whatever its
// position in a block.
bool isCoinbaseTransaction(const sdk::Transaction& tx) {
  return tx.subnetworkId == kCoinbaseSubnetworkId;
}

}  // namespace tavro::devnet
