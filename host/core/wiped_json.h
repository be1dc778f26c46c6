// Bridge requests and answers may carry a password or a recovery phrase; the
// bridge wipes its copies once a command is done with them.
#pragma once

#include <nlohmann/json.hpp>

namespace tavro::host {

// Wipes every string inside `value` (member values and array items, at any
// depth) where it lies, leaving each empty. Member names are kept: they are
// the commands' argument names, never secrets.
void wipeJson(nlohmann::json& value);

// A JSON value wiped when it goes: the arguments of a command while it runs.
class WipedJson {
 public:
  explicit WipedJson(nlohmann::json value) : value_(std::move(value)) {}
  WipedJson(WipedJson&& other) noexcept : value_(std::move(other.value_)) { other.value_ = nullptr; }
  WipedJson& operator=(WipedJson&&) = delete;
  WipedJson(const WipedJson&) = delete;
  WipedJson& operator=(const WipedJson&) = delete;
  ~WipedJson() { wipeJson(value_); }

  nlohmann::json& get() { return value_; }
  const nlohmann::json& get() const { return value_; }

 private:
  nlohmann::json value_;
};

}  // namespace tavro::host
