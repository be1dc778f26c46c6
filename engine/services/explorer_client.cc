#include "engine/services/explorer_client.h"

#include "engine/services/web_services.h"
#include "engine/support/with_timeout.h"

namespace tavro::engine {

boost::asio::awaitable<std::optional<nlohmann::json>> fetchExplorerJson(HttpGet get, std::string url,
                                                                        std::string label) {
  try {
    // The request itself is aborted a little after the race is lost, so a
    // hung server never keeps a socket past the caller's deadline for long.
    HttpResponse response = co_await withTimeout(get(std::move(url), kExplorerTimeout + std::chrono::seconds(1)),
                                                 kExplorerTimeout, std::move(label));
    co_return usableExplorerAnswer(response.status, response.body);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

}  // namespace tavro::engine
