/*
 * Builds the refusal text when a node's announced network differs from the configured one.
 */
#include "engine/node/network_check.h"

namespace tavro::engine {

std::optional<std::string> networkMismatch(std::string_view configured, std::string_view announced) {
  // A node announcing nothing is not refused.
  if (announced.empty() || announced == configured) return std::nullopt;
  return "This node serves the " + std::string(announced) + " network, not " + std::string(configured) +
         ". The wallet did not use it; choose a " + std::string(configured) + " node in Node settings.";
}

}  // namespace tavro::engine
