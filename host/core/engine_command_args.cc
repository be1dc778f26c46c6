/*
 * Checks members of an engine command's JSON arguments, throwing an InvalidInput EngineError that
 * names the argument when one is missing or mistyped. The string readers build on commandMember.
 */
#include "host/core/engine_command_args.h"

#include "engine/support/engine_error.h"

namespace tavro::host {

using nlohmann::json;

const json& commandMember(const json& args, const char* name, json::value_t type, const char* typeName) {
  auto it = args.find(name);
  // Types must match exactly except number_float, which takes any number. So 3 passes where a
  // float is asked for, but -1 fails a number_unsigned check because JSON reads it as
  // number_integer.
  bool matches = it != args.end() &&
                 (it->type() == type || (type == json::value_t::number_float && it->is_number()));
  if (!matches) throw engine::EngineError(engine::ErrorKind::InvalidInput, std::string("argument '") + name + "' must be " + typeName);
  return *it;
}

const std::string& stringArgument(const json& args, const char* name) {
  return commandMember(args, name, json::value_t::string, "a string").get_ref<const std::string&>();
}

std::optional<std::string> optionalStringArgument(const json& args, const char* name) {
  auto it = args.find(name);
  // Null is turned away before the type check, so only a present, non-null member reaches
  // stringArgument and its "must be a string" error.
  if (it == args.end() || it->is_null()) return std::nullopt;
  return stringArgument(args, name);
}

}  // namespace tavro::host
