#include "host/core/wiped_json.h"

#include "sdk/secure_memory.h"

namespace tavro::host {

void wipeJson(nlohmann::json& value) {
  if (value.is_string()) {
    // The whole buffer: a text shortened in place keeps its old tail.
    std::string& text = value.get_ref<std::string&>();
    text.resize(text.capacity());
    sdk::secureWipe(text.data(), text.size());
    text.clear();
  } else if (value.is_structured()) {
    for (auto& item : value) wipeJson(item);
  }
}

}  // namespace tavro::host
