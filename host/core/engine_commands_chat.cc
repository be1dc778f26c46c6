// Commands of the chat ("chat.*"), on the context's chat session. The
// session holds the chat key; nothing here lets a key or seed out.
#include <algorithm>

#include "chat/chat_session.h"
#include "host/core/engine_command_args.h"
#include "sdk/error.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using Awaitable = boost::asio::awaitable<json>;

// Throws while the context holds no chat session, so every chat command fails with this same
// message when the chat is unavailable.
chat::ChatSession& requireSession(const CommandContext& context) {
  if (!context.chat) throw Error("The chat is not available.");
  return *context.chat;
}

chat::WebMode webModeArgument(const json& args) {
  const std::string& mode = stringArgument(args, "mode");
  // The text is checked here so that parseWebMode only ever receives one of the three accepted
  // values.
  if (mode != "auto" && mode != "on" && mode != "off") throw Error("argument 'mode' must be \"auto\", \"on\" or \"off\"");
  return chat::parseWebMode(mode);
}

}  // namespace

void addChatCommands(EngineCommandTable& commands) {
  commands["chat.open"] = [](CommandContext& context, const json&) -> Awaitable {
    // The open and close commands take no arguments and answer null.
    requireSession(context).open();
    co_return nullptr;
  };
  commands["chat.close"] = [](CommandContext& context, const json&) -> Awaitable {
    requireSession(context).close();
    co_return nullptr;
  };
  commands["chat.select"] = [](CommandContext& context, const json& args) -> Awaitable {
    // requireSession is evaluated before the select argument is read, so a missing session is
    // reported ahead of a missing conversationId.
    requireSession(context).select(stringArgument(args, "conversationId"));
    co_return nullptr;
  };
  commands["chat.newChat"] = [](CommandContext& context, const json&) -> Awaitable {
    requireSession(context).newChat();
    co_return nullptr;
  };
  commands["chat.showMoreConversations"] = [](CommandContext& context, const json&) -> Awaitable {
    requireSession(context).showMoreConversations();
    co_return nullptr;
  };
  commands["chat.delete"] = [](CommandContext& context, const json& args) -> Awaitable {
    requireSession(context).deleteConversation(stringArgument(args, "conversationId"));
    co_return nullptr;
  };
  commands["chat.setTier"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The tier must be a non-negative whole number, so -1 and 2.5 are refused. Values above 1000
    // are capped at 1000, which also keeps the cast to int64_t in range.
    const json& tier = commandMember(args, "tier", json::value_t::number_unsigned, "a whole number");
    requireSession(context).setTier(static_cast<int64_t>(std::min<uint64_t>(tier.get<uint64_t>(), 1000)));
    co_return nullptr;
  };
  commands["chat.setWebMode"] = [](CommandContext& context, const json& args) -> Awaitable {
    requireSession(context).setWebMode(webModeArgument(args));
    co_return nullptr;
  };
  commands["chat.send"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The text is copied out of args before the await so the session receives its own string to
    // move; here the argument is read before the session check.
    std::string text = stringArgument(args, "text");
    co_return toWire(co_await requireSession(context).send(std::move(text)));
  };
  commands["chat.continue"] = [](CommandContext& context, const json&) -> Awaitable {
    // A continuation takes no arguments; its awaited result goes out through toWire like send's.
    co_return toWire(co_await requireSession(context).sendContinuation());
  };
}

}  // namespace tavro::host
