// What every bridge command works with: the runtime's engine, the chat
// session beside it and the host's services. The context lives beside its
// engine runtime, so a command still running when the bridge goes keeps it.
#pragma once

#include <chrono>
#include <functional>

namespace tavro::engine {
class EngineRuntime;
class WalletEngine;
}  // namespace tavro::engine

namespace tavro::chat {
class ChatSession;
}  // namespace tavro::chat

namespace tavro::host {

struct CommandContext {
  engine::WalletEngine& engine;
  // The chat session; null where a runtime runs without one.
  chat::ChatSession* chat = nullptr;
  // The wall clock: stamps files and label edits.
  std::function<std::chrono::system_clock::time_point()> now;
};

// The runtime's context with its chat session, made on the first call and
// kept beside the runtime. On the engine thread.
CommandContext& commandContextOf(engine::EngineRuntime& runtime);

}  // namespace tavro::host
