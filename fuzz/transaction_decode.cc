// Decodes untrusted transaction bytes (from the node, from the devnet's
// storage). Whatever decodes must encode back to the very same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sdk/error.h"
#include "sdk/transaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavro::sdk;
  const std::span<const uint8_t> input(data, size);
  Transaction tx;
  try {
    tx = deserializeTransaction(input);
  } catch (const tavro::Error&) {
    return 0;
  }
  const Bytes again = serializeTransaction(tx);
  if (again.size() != size || serializedSize(tx) != size || !std::equal(again.begin(), again.end(), data)) {
    std::abort();
  }
  transactionId(tx);
  return 0;
}
