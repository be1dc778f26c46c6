// The snapshot's `chat` member: the view as the page draws it, with the
// figures the view does not hold (the chat key's address or why there is
// none, the engine's network and DAA score, the miners of each tier). Never
// a seed or key. The conversation list and the selected conversation are
// rebuilt only when the list changes: every other change (the engine's
// balance and DAA score, the poll tick, sending) pushes a snapshot too.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "chat/chat_engine.h"
#include "chat/chat_tiers.h"
#include "chat/chat_view.h"

namespace tavro::chat {

// What the snapshot shows beside the view.
struct ChatSnapshotFacts {
  std::optional<std::string> address;   // of the chat key
  std::optional<std::string> keyError;  // why there is no chat key
  ChatEngineStatus status;
  std::array<std::optional<size_t>, kChatTierCount> tierMiners;  // none while no miner list is known
  std::string relayOrigin;
  std::string explorerBase;
};

class ChatSnapshot {
 public:
  // Null while the view is closed. `conversations` lists the view's most
  // recently updated conversations (listShown() of them) without their
  // messages, and `conversationCount` counts them all; `selected` is the
  // selected one with its messages (null when none is).
  nlohmann::json render(const ChatView& view, const ChatSnapshotFacts& facts);

 private:
  struct Conversations {
    uint64_t listVersion = 0;
    size_t shown = 0;
    nlohmann::json json;
  };
  struct Selected {
    uint64_t listVersion = 0;
    std::optional<std::string> id;
    nlohmann::json json;
  };
  std::optional<Conversations> conversations_;
  std::optional<Selected> selected_;
};

}  // namespace tavro::chat
