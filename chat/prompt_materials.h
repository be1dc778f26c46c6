// The facts and web providers of a chat send: network facts from the
// explorer and web results from the search relay, decided and fetched as the
// prompt assembly asks for them (chat_prompt.h).
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

#include "chat/chat_explorer.h"
#include "chat/chat_prompt.h"
#include "chat/web_search_decision.h"
#include "engine/services/http_client.h"

namespace tavro::chat {

// "Web search skipped: {reason}", the error line of a failed search.
std::string webSearchSkipped(std::string_view reason);

struct ChatPromptMaterialsSetup {
  ChatExplorer* explorer = nullptr;      // must outlive the materials
  engine::HttpGet get;                   // for the search relay
  std::string relayOrigin;               // "http[s]://host[:port]" of the search relay
  std::string typedText;                 // the message box's text as typed
  WebMode webMode = WebMode::Auto;
  std::optional<ChatMessage> lastMessage;  // of the selected conversation
  std::optional<nlohmann::json> providers;  // the miner list fetched for this send
  std::optional<nlohmann::json> info;       // the info answer fetched for this send
  // Told when a search starts (true) and ends (false), and why one failed.
  std::function<void(bool)> searching;
  std::function<void(const std::string& errorLine)> searchFailed;
};

class ChatPromptMaterials final : public PromptMaterials {
 public:
  explicit ChatPromptMaterials(ChatPromptMaterialsSetup setup) : setup_(std::move(setup)) {}

  bool wantsFacts(std::string_view message, const Exchange* previous) override;
  boost::asio::awaitable<std::string> factsBlock(std::string message, size_t budgetBytes) override;
  bool wantsWebSearch() override;
  // A failed search gives an empty block and reports its reason.
  boost::asio::awaitable<WebBlock> webBlock(size_t budgetBytes) override;

 private:
  ChatPromptMaterialsSetup setup_;
  WebSearchDecision decision_;
};

}  // namespace tavro::chat
