// Reading the arguments of engine commands, and the table each topic's
// commands are added to (engine_commands_<topic>.cc).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "host/core/engine_channel.h"
#include "host/core/wire_shapes.h"

namespace tavro::host {

using EngineCommandTable = std::map<std::string, EngineCommand, std::less<>>;

// The member `name` of `args` when it has `type` (any number matches
// number_float); otherwise throws "argument '<name>' must be <typeName>".
const nlohmann::json& commandMember(const nlohmann::json& args, const char* name, nlohmann::json::value_t type,
                                    const char* typeName);
const std::string& stringArgument(const nlohmann::json& args, const char* name);
// Absent or null reads as none; any other non-string is refused.
std::optional<std::string> optionalStringArgument(const nlohmann::json& args, const char* name);

// One line per topic; each adds its "engine.<operation>" commands.
void addLifecycleCommands(EngineCommandTable& table);
void addCoinsCommands(EngineCommandTable& table);
void addActivityCommands(EngineCommandTable& table);
void addInferenceCommands(EngineCommandTable& table);
void addRegistryCommands(EngineCommandTable& table);
void addKeysCommands(EngineCommandTable& table);
void addSendCommands(EngineCommandTable& table);
void addConsolidateCommands(EngineCommandTable& table);
void addNodeCommands(EngineCommandTable& table);
void addChatCommands(EngineCommandTable& table);
void addLabelsCommands(EngineCommandTable& table);

}  // namespace tavro::host
