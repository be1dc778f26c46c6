// The bridge's wire schema (ui/src/bridge/wire-schema.json) as the native
// tests read it: its commands and types, and a check of a JSON value against
// a type. The page's tests read the same file (ui/scripts/wire-schema.mjs).
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace tavro::host {

class WireSchema {
 public:
  static const std::filesystem::path& file();
  static const WireSchema& get();

  explicit WireSchema(nlohmann::json schema) : schema_(std::move(schema)) {}

  const nlohmann::json& commands() const { return schema_.at("commands"); }
  const nlohmann::json& errorKinds() const { return schema_.at("errorKinds"); }
  const nlohmann::json& snapshot() const { return schema_.at("snapshot"); }
  const nlohmann::json& type(const std::string& name) const { return schema_.at("types").at(name); }

  // Every place `value` breaks `shape` (a type expression, an object of
  // members, or [shape, note]), as "path: why"; empty when it fits.
  std::vector<std::string> check(const nlohmann::json& shape, const nlohmann::json& value,
                                 const std::string& path = "$") const;

  // Every type name the schema uses without defining it.
  std::vector<std::string> unknownNames() const;

 private:
  nlohmann::json schema_;
};

}  // namespace tavro::host
