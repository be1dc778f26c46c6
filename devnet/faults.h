// Faults injected through /devnet/fault: each mode holds for a while and
// then ends by itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tavro::devnet {

enum class FaultMode {
  Drop,       // close every RPC connection now, and new ones while active
  Delay,      // answer RPC requests only after `delayMs`
  Stall,      // never answer RPC requests received while active
  Reject,     // refuse every submitted transaction with `text`
  Malformed,  // answer RPC requests with frames that do not decode
  Http503,    // answer web requests (outside /devnet/) with 503 and a JSON error
  HttpGarbage,  // answer web requests (outside /devnet/) with 200 and a body that is not JSON
  Reorg,      // reorganise the selected chain to a random depth of 1 to 3 every `delayMs`
};

using Clock = std::chrono::steady_clock;

struct FaultRequest {
  FaultMode mode = FaultMode::Drop;
  std::chrono::milliseconds duration{0};
  std::chrono::milliseconds delay{0};  // Delay: the wait; Reorg: the interval
  std::string text;                    // Reject only
};

// Reads {"mode", "durationMs", "delayMs", "text"} of a POST /devnet/fault
// body; mode is one of "drop", "delay", "stall", "reject", "malformed",
// "http503", "http-garbage", "reorg". Throws tavro::Error naming the bad member.
// {"mode": "clear"} gives nothing: the caller clears every fault.
std::optional<FaultRequest> parseFaultRequest(const nlohmann::json& body);

std::string_view faultModeName(FaultMode mode);

class FaultState {
 public:
  void set(const FaultRequest& request, Clock::time_point now);
  void clear() { active_.clear(); }

  bool isActive(FaultMode mode, Clock::time_point now) const;
  // The interval between reorganisations while Reorg is active.
  std::optional<std::chrono::milliseconds> reorgInterval(Clock::time_point now) const;
  // The configured delay while Delay is active, else zero.
  std::chrono::milliseconds rpcDelay(Clock::time_point now) const;
  // The rejection text while Reject is active.
  std::optional<std::string> rejectText(Clock::time_point now) const;

  // {"<mode>": remaining milliseconds, ...} of the active faults.
  nlohmann::json describe(Clock::time_point now) const;

 private:
  std::map<FaultMode, std::pair<Clock::time_point, FaultRequest>> active_;  // mode -> (until, request)
};

}  // namespace tavro::devnet
