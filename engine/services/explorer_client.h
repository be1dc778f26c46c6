// Reading the maker's explorer: one GET raced against a time-out, and only
// a usable answer (2xx, a JSON object without "error", or a JSON array)
// counts. Every failure reads as "no data".
#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

#include "engine/services/http_client.h"

namespace tavro::engine {

inline constexpr std::chrono::milliseconds kExplorerTimeout{10000};

// GET `url` under withTimeout of 10,000 ms labelled `label`; the usable JSON
// body or none. Never throws.
boost::asio::awaitable<std::optional<nlohmann::json>> fetchExplorerJson(HttpGet get, std::string url,
                                                                        std::string label);

}  // namespace tavro::engine
