// The engine channel: the engine's operations as bridge commands
// ("engine.<operation>") and the state snapshot the page draws from.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

#include "host/core/command_context.h"

namespace tavro::host {

// Runs on the engine thread. `args` is always a JSON object; a handler
// checks the types of the members it reads and throws tavro::Error with a
// clear message for a missing or mistyped one. Amounts and DAA scores cross
// as decimal strings.
using EngineCommand =
    std::function<boost::asio::awaitable<nlohmann::json>(CommandContext& context, const nlohmann::json& args)>;

// Every engine command by its full name ("engine.init", ...).
const std::map<std::string, EngineCommand, std::less<>>& engineCommands();

// Every public engine field the screens read, as sent in the "state" push;
// its `chat` member is the context's chat session (null while closed).
nlohmann::json stateSnapshot(const CommandContext& context);

}  // namespace tavro::host
