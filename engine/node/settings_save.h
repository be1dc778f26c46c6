// Saving the settings dialog as one operation: what a node setting must look
// like to be stored, and what saving reports back.
#pragma once

#include <optional>

#include "engine/node/node_settings.h"
#include "engine/support/engine_error.h"

namespace tavro::engine {

// Why `settings` may not be stored, or nullopt. The url is "ws://" or
// "wss://" followed by the host; plain "ws://" reaches only this machine
// (127.0.0.1 or localhost, in any case), and a network is named.
std::optional<Message> nodeSettingsProblem(const NodeSettings& settings);

// Whether moving from the stored setting to `next` changes the node: its
// url or its network differs.
bool nodeChanges(const NodeSettings& stored, const NodeSettings& next);

// What WalletEngine::saveSettings stored and did.
struct SavedSettings {
  int autoLockMinutes = 0;   // as stored: rounded down, within 0..1440
  bool nodeChanged = false;  // the engine now uses the new node, and is locked
};

}  // namespace tavro::engine
