// Web-service answers from outside: reading them must never throw or crash,
// whatever the status and body, and the market ticker must only ever hold a
// price that formats.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/services/market_feed.h"
#include "engine/services/web_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const unsigned status = 150u + data[0];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  using namespace tavro::engine;
  std::optional<nlohmann::json> answer = usableExplorerAnswer(status, body);
  if (!answer) return 0;
  if (status < 200 || status > 299) std::abort();
  parseHolderReward("tavro:q", *answer);
  parseServiceStanding(*answer);
  parseAiAvailability(*answer);
  parseCapabilities(*answer);
  if (std::optional<MarketTicker> ticker = tickerFromMarketJson(*answer, 1'700'000'000'000)) {
    if (ticker->priceInt == 0) std::abort();
    if (formatUsd(100'000'000, *ticker).empty()) std::abort();
    formatChangePercent(ticker->changePercent);
  }
  return 0;
}
