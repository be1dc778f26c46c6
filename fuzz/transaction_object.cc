// Reads untrusted plain transaction objects (JSON text). Whatever is accepted
// must survive toObject -> fromObject unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "sdk/error.h"
#include "sdk/transaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavro::sdk;
  const nlohmann::json object = nlohmann::json::parse(data, data + size, nullptr, false);
  if (object.is_discarded()) return 0;
  Transaction tx;
  try {
    tx = Transaction::fromObject(object);
  } catch (const tavro::Error&) {
    return 0;
  }
  if (!(Transaction::fromObject(tx.toObject()) == tx)) std::abort();
  return 0;
}
