/*
 * Walks a JSON value depth-first and wipes each string in place; numbers, booleans and null stay
 * as they are.
 */
#include "host/core/wiped_json.h"

#include "sdk/secure_memory.h"

namespace tavro::host {

void wipeJson(nlohmann::json& value) {
  if (value.is_string()) {
    sdk::secureWipe(value.get_ref<std::string&>());
  } else if (value.is_structured()) {
    for (auto& item : value) wipeJson(item);
  }
}

}  // namespace tavro::host
