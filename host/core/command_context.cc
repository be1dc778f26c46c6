/*
 * Builds, once per runtime, the chat session's collaborators and the CommandContext that bridge
 * commands receive, and keeps them together as a runtime companion so they live exactly as long as
 * the runtime.
 */
#include "host/core/command_context.h"

#include "chat/chat_engine.h"
#include "chat/chat_session.h"
#include "chat/chat_worker.h"
#include "engine/engine_runtime.h"
#include "engine/services/http_client.h"

namespace tavro::host {
namespace {

// Milliseconds since the Unix epoch; used as the session's nowMs clock.
int64_t systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The context and everything its chat session needs, destroyed session first.
struct ContextCompanion {
  explicit ContextCompanion(engine::EngineRuntime& runtime)
      : adapter(runtime.engine()),
        store(runtime.store()),
        session(chat::ChatSessionSetup{
            .engine = &adapter,
            .store = &store,
            .executor = runtime.executor(),
            .worker = worker.executor(),
            .makeExplorer = [](const std::string& origin) -> std::shared_ptr<chat::ChatExplorer> {
              return std::make_shared<chat::HttpChatExplorer>(engine::httpGet, origin);
            },
            .relayGet = engine::httpGet,
            .nowMs = systemNowMs}),
        context{.engine = runtime.engine(), .chat = &session, .now = [] { return std::chrono::system_clock::now(); }} {}

  // Members are destroyed in reverse order: context, then session, then worker, store and adapter,
  // all of which the session refers to. The worker is declared before the session, so
  // worker.executor() is valid while the session is built; reordering these members would break
  // both guarantees.
  chat::WalletChatEngine adapter;
  chat::KeyValueChatRecordStore store;
  chat::ChatWorker worker;
  chat::ChatSession session;
  CommandContext context;
};

}  // namespace

CommandContext& commandContextOf(engine::EngineRuntime& runtime) {
  auto& companion = runtime.companion<ContextCompanion>([&runtime] { return std::make_shared<ContextCompanion>(runtime); });
  return companion.context;
}

}  // namespace tavro::host
