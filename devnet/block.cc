#include "devnet/block.h"

#include "sdk/hash.h"
#include "sdk/tx_encoding.h"

namespace tavro::devnet {

sdk::Hash32 computeBlockHash(const Block& block) {
  namespace enc = sdk::encoding;
  sdk::Bytes header;
  enc::putRaw(header, block.selectedParent);
  enc::putU64(header, block.daaScore);
  enc::putU64(header, block.blueScore);
  enc::putU64(header, block.timestampMs);
  enc::putU64(header, block.nonce);
  // Header lengths differ by 8 + 32 * n bytes, never a multiple of 32, so a
  // block with merged parents cannot share its header with one without.
  if (!block.mergedParents.empty()) {
    enc::putU64(header, block.mergedParents.size());
    for (const sdk::Hash32& parent : block.mergedParents) enc::putRaw(header, parent);
  }
  enc::putU64(header, block.txIds.size());
  sdk::Blake2b256 hasher(enc::textBytes("BlockHash"));
  hasher.update(header);
  for (const sdk::Hash32& id : block.txIds) hasher.update(id);
  return hasher.finish();
}

}  // namespace tavro::devnet
