// The chat session beside the engine: made once per engine runtime and
// reached by the "chat.*" commands and the snapshot's `chat` member.
#pragma once

#include "engine/engine_runtime.h"

namespace tavro::host {

// Makes the runtime's chat session unless it has one. On the engine thread.
void attachChatSession(engine::EngineRuntime& runtime);

}  // namespace tavro::host
