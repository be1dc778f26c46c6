/*
 * Implements PromptMaterials by passing the setup's inputs to the network-facts and web-search
 * functions. wantsWebSearch must run before webBlock, because webBlock searches with the previous
 * question from the decision that wantsWebSearch stores.
 */
#include "chat/prompt_materials.h"

#include "chat/network_facts.h"
#include "chat/web_search.h"

namespace tavro::chat {

std::string webSearchSkipped(std::string_view reason) { return "Web search skipped: " + std::string(reason); }

bool ChatPromptMaterials::wantsFacts(std::string_view message, const Exchange* previous) {
  return needsFacts(message, previous);
}

boost::asio::awaitable<std::string> ChatPromptMaterials::factsBlock(std::string message, size_t budgetBytes) {
  // Passing the setup's info lets gatherLiveFacts reuse the answer already fetched for this send
  // instead of fetching it again.
  LiveFacts facts = co_await gatherLiveFacts(*setup_.explorer, message, setup_.providers, setup_.info);
  co_return buildFactsBlock(message, facts, static_cast<int64_t>(budgetBytes));
}

bool ChatPromptMaterials::wantsWebSearch() {
  decision_ = decideWebSearch(setup_.typedText, setup_.webMode, false,
                              setup_.lastMessage ? &*setup_.lastMessage : nullptr);
  return decision_.search;
}

boost::asio::awaitable<WebBlock> ChatPromptMaterials::webBlock(size_t budgetBytes) {
  if (setup_.searching) setup_.searching(true);
  WebBlock block;
  // The reason is kept and reported after the try block, and block stays empty on failure.
  // searching(false) therefore follows searching(true) whether or not the search throws.
  std::optional<std::string> failure;
  try {
    const WebSearchResult result =
        co_await searchWeb(setup_.get, setup_.relayOrigin, setup_.typedText, decision_.previousQuestion);
    block = buildWebBlock(result, budgetBytes);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (setup_.searching) setup_.searching(false);
  if (failure && setup_.searchFailed) setup_.searchFailed(webSearchSkipped(*failure));
  co_return block;
}

}  // namespace tavro::chat
