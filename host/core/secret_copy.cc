/*
 * Validates the text of a copy request, and reads the wallet's open flag from a pushed state
 * message, giving nothing for any other shape.
 */
#include "host/core/secret_copy.h"

#include "sdk/error.h"

namespace tavro::host {

std::string secretCopyText(const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("text") || !args["text"].is_string()) {
    throw Error("missing text argument \"text\"");
  }
  const std::string& text = args["text"].get_ref<const std::string&>();
  if (text.empty()) throw Error("There is nothing to copy.");
  if (text.size() > kMaxSecretCopyBytes) throw Error("That text is too long to copy.");
  return text;
}

std::optional<bool> walletOpenInPush(std::string_view pushText) {
  // Parsing without exceptions yields a discarded value for malformed text; that value fails the
  // object test below and so gives nullopt.
  const nlohmann::json push = nlohmann::json::parse(pushText, nullptr, false);
  if (!push.is_object()) return std::nullopt;
  const auto state = push.find("state");
  if (state == push.end() || !state->is_object()) return std::nullopt;
  const auto open = state->find("isOpen");
  if (open == state->end() || !open->is_boolean()) return std::nullopt;
  return open->get<bool>();
}

}  // namespace tavro::host
