/*
 * Builds the message of the Timeout error withTimeout throws when its timer wins.
 */
#include "engine/support/with_timeout.h"

namespace tavro::engine {

std::string timeoutMessage(std::chrono::milliseconds ms, const std::string& label) {
  // For example, 8000 ms and label "poll" give "timeout after 8000ms (poll)".
  return "timeout after " + std::to_string(ms.count()) + "ms (" + label + ")";
}

}  // namespace tavro::engine
