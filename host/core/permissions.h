// Which bridge commands a window may call.
#pragma once

#include <string>
#include <string_view>

namespace tavro::host {

// The label of the one window that holds any grant.
inline constexpr std::string_view kMainWindowLabel = "main";

// True when the window labelled `windowLabel` may call `command`. Only "main"
// holds grants: the native commands `save_escrow_cert`, `copy_secret` and
// `download_secret_file`, and the engine channel
// (commands "engine.<operation>" and "chat.<operation>"). Dialog commands,
// unknown commands and every command from another window are refused; the
// check runs before any handler sees the request.
bool isCommandGranted(std::string_view windowLabel, std::string_view command);

// The error text a refused command is answered with.
std::string commandRefusedMessage(std::string_view command);

}  // namespace tavro::host
