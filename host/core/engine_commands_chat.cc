// Commands of the chat ("chat.*") and the snapshot's `chat` member. The
// session holds the chat key; nothing here lets a key or seed out.
#include "host/core/engine_commands_chat.h"

#include <chrono>
#include <map>
#include <mutex>

#include "chat/chat_engine.h"
#include "chat/chat_session.h"
#include "chat/chat_worker.h"
#include "host/core/engine_command_args.h"
#include "sdk/error.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

// Which session belongs to which engine; the map is shared by every
// runtime of the process (tests run several).
std::mutex registryMutex;
std::map<const WalletEngine*, chat::ChatSession*> registry;

chat::ChatSession* sessionOf(const WalletEngine& engine) {
  std::lock_guard guard(registryMutex);
  auto it = registry.find(&engine);
  return it == registry.end() ? nullptr : it->second;
}

chat::ChatSession& requireSession(const WalletEngine& engine) {
  chat::ChatSession* session = sessionOf(engine);
  if (!session) throw Error("The chat is not available.");
  return *session;
}

// Everything the session needs, destroyed session first.
struct ChatCompanion {
  ChatCompanion(engine::EngineRuntime& runtime)
      : engine(runtime.engine()),
        adapter(runtime.engine()),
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
            .nowMs = [] {
              return std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                  .count();
            }}) {
    std::lock_guard guard(registryMutex);
    registry[&engine] = &session;
  }
  ~ChatCompanion() {
    std::lock_guard guard(registryMutex);
    registry.erase(&engine);
  }

  const WalletEngine& engine;
  chat::WalletChatEngine adapter;
  chat::KeyValueChatRecordStore store;
  chat::ChatWorker worker;
  chat::ChatSession session;
};

chat::WebMode webModeArgument(const json& args) {
  const std::string& mode = stringArgument(args, "mode");
  if (mode != "auto" && mode != "on" && mode != "off") throw Error("argument 'mode' must be \"auto\", \"on\" or \"off\"");
  return chat::parseWebMode(mode);
}

json sentJson(const chat::ChatSent& sent) { return {{"txId", sent.txId}, {"conversationId", sent.conversationId}}; }

}  // namespace

void attachChatSession(engine::EngineRuntime& runtime) {
  if (sessionOf(runtime.engine())) return;
  runtime.keepBeside(std::make_shared<ChatCompanion>(runtime));
}

json chatSnapshot(const WalletEngine& engine) {
  chat::ChatSession* session = sessionOf(engine);
  return session ? session->snapshot() : json(nullptr);
}

void addChatCommands(EngineCommandTable& commands) {
  commands["chat.open"] = [](WalletEngine& engine, const json&) -> Awaitable {
    requireSession(engine).open();
    co_return nullptr;
  };
  commands["chat.close"] = [](WalletEngine& engine, const json&) -> Awaitable {
    requireSession(engine).close();
    co_return nullptr;
  };
  commands["chat.select"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    requireSession(engine).select(stringArgument(args, "conversationId"));
    co_return nullptr;
  };
  commands["chat.newChat"] = [](WalletEngine& engine, const json&) -> Awaitable {
    requireSession(engine).newChat();
    co_return nullptr;
  };
  commands["chat.showMoreConversations"] = [](WalletEngine& engine, const json&) -> Awaitable {
    requireSession(engine).showMoreConversations();
    co_return nullptr;
  };
  commands["chat.delete"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    requireSession(engine).deleteConversation(stringArgument(args, "conversationId"));
    co_return nullptr;
  };
  commands["chat.setTier"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    const json& tier = commandMember(args, "tier", json::value_t::number_unsigned, "a whole number");
    requireSession(engine).setTier(static_cast<int64_t>(std::min<uint64_t>(tier.get<uint64_t>(), 1000)));
    co_return nullptr;
  };
  commands["chat.setWebMode"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    requireSession(engine).setWebMode(webModeArgument(args));
    co_return nullptr;
  };
  commands["chat.send"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    std::string text = stringArgument(args, "text");
    co_return sentJson(co_await requireSession(engine).send(std::move(text)));
  };
  commands["chat.continue"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return sentJson(co_await requireSession(engine).sendContinuation());
  };
}

}  // namespace tavro::host
