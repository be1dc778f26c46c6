/*
 * Grants a fixed list of commands, plus any operation under the "engine." and "chat." prefixes,
 * and only to the window labelled main.
 */
#include "host/core/permissions.h"

namespace tavro::host {
namespace {

// A channel prefix grants its operations, never the bare prefix itself.
bool isChannelCommand(std::string_view command, std::string_view prefix) {
  // For example, "engine." alone fails the length test, while "engine.x" passes.
  return command.size() > prefix.size() && command.starts_with(prefix);
}

}  // namespace

bool isCommandGranted(std::string_view windowLabel, std::string_view command) {
  if (windowLabel != kMainWindowLabel) return false;
  return command == "save_escrow_cert" || command == "copy_secret" || command == "download_secret_file" ||
         command == "take_payment_link" ||
         isChannelCommand(command, "engine.") ||
         isChannelCommand(command, "chat.");
}

std::string commandRefusedMessage(std::string_view command) {
  return "command not allowed: " + std::string(command);
}

}  // namespace tavro::host
