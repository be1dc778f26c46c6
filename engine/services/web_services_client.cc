/*
 * Fetches the web services' endpoints on the network in use and hands each body to the matching
 * parser of web_services.h. Every typed read goes through read(), which builds the URL from
 * origin_ at the moment of the call and passes the request to fetchExplorerJson; a missing body
 * becomes nullopt. knowsTransaction makes its own GET because it has to tell a 404 apart from the
 * other failures.
 */
#include "engine/services/web_services_client.h"

#include "engine/services/explorer_client.h"
#include "engine/services/http_client.h"
#include "engine/support/with_timeout.h"

namespace tavro::engine {

using boost::asio::awaitable;

// Each read takes what it needs before its first wait and touches nothing
// of the client afterwards: the client may be gone when the answer comes.

awaitable<std::optional<nlohmann::json>> WebServicesClient::read(std::string path, std::string label) const {
  // read() is not a coroutine, so origin_() runs when read is called; switching networks
  // afterwards does not redirect a read already under way.
  return fetchExplorerJson(get_, origin_() + path, std::move(label));
}

awaitable<std::optional<std::map<std::string, int64_t>>> WebServicesClient::capabilities() const {
  std::optional<nlohmann::json> body = co_await read("/api/v1/capabilities", "capabilities");
  if (!body) co_return std::nullopt;
  co_return parseCapabilities(*body);
}

awaitable<std::optional<AiAvailability>> WebServicesClient::aiAvailability() const {
  std::optional<nlohmann::json> body = co_await read("/api/v1/ai/availability", "ai availability");
  if (!body) co_return std::nullopt;
  co_return parseAiAvailability(*body);
}

awaitable<std::optional<HolderReward>> WebServicesClient::holderReward(std::string address) const {
  std::optional<nlohmann::json> body =
      co_await read("/api/v1/addresses/" + percentEncodePathSegment(address) + "/holder-reward", "holder-reward");
  if (!body) co_return std::nullopt;
  // `address` is a by-value parameter, so it lives in the coroutine frame and is still valid after
  // the wait.
  co_return parseHolderReward(address, *body);
}

awaitable<std::optional<ServiceStanding>> WebServicesClient::serviceStanding(std::string address) const {
  std::optional<nlohmann::json> body = co_await read(
      "/api/v1/addresses/" + percentEncodePathSegment(address) + "/service-strikes", "service-strikes");
  if (!body) co_return std::nullopt;
  co_return parseServiceStanding(*body);
}

awaitable<std::optional<bool>> WebServicesClient::knowsTransaction(std::string id) const {
  // get_ is copied before the first suspension, because the client may be gone when the answer
  // comes.
  HttpGet get = get_;
  std::string url = origin_() + "/api/v1/transactions/" + percentEncodePathSegment(id);
  std::optional<HttpResponse> response;
  try {
    // The request's own limit is one second longer than the outer limit, so withTimeout's
    // kExplorerTimeout is the one that applies.
    response = co_await withTimeout(get(std::move(url), kExplorerTimeout + std::chrono::seconds(1)),
                                    kExplorerTimeout, "transaction");
  } catch (const std::exception&) {
  }
  if (!response) co_return std::nullopt;
  // Only a 404 counts as a definite "not listed"; any other non-2xx status, bad JSON or an error
  // body gives nullopt.
  if (response->status == 404) co_return false;
  if (usableExplorerAnswer(response->status, response->body)) co_return true;
  co_return std::nullopt;
}

}  // namespace tavro::engine
