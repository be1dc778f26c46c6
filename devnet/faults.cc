/*
 * Turns POST /devnet/fault bodies into FaultRequests and keeps, per mode, the latest request
 * together with the time it ends. Nothing is removed when a fault lapses: every query compares the
 * caller's now with the stored deadline, so a lapsed entry reads as inactive until it is replaced
 * or clear() runs. kNames translates between modes and their names in both directions.
 */
#include "devnet/faults.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "sdk/error.h"

namespace tavro::devnet {
namespace {

// Searched linearly by faultModeName and parseFaultRequest; the array size must equal the number
// of entries.
constexpr std::array<std::pair<FaultMode, std::string_view>, 8> kNames{{
    {FaultMode::Drop, "drop"},
    {FaultMode::Delay, "delay"},
    {FaultMode::Stall, "stall"},
    {FaultMode::Reject, "reject"},
    {FaultMode::Malformed, "malformed"},
    {FaultMode::Http503, "http503"},
    {FaultMode::HttpGarbage, "http-garbage"},
    {FaultMode::Reorg, "reorg"},
}};

// Absent members take the fallback; a present one must be a non-negative JSON integer no larger
// than one day, so negatives, fractions and strings throw.
std::chrono::milliseconds millisMember(const nlohmann::json& body, const char* name,
                                       uint64_t fallback) {
  if (!body.contains(name)) return std::chrono::milliseconds(fallback);
  const auto& value = body[name];
  if (!value.is_number_unsigned() || value.get<uint64_t>() > 86'400'000) {
    throw Error(std::string(name) + " must be a whole number of milliseconds up to 86400000");
  }
  return std::chrono::milliseconds(value.get<uint64_t>());
}

}  // namespace

std::string_view faultModeName(FaultMode mode) {
  for (const auto& [m, name] : kNames) {
    if (m == mode) return name;
  }
  return "unknown";
}

std::optional<FaultRequest> parseFaultRequest(const nlohmann::json& body) {
  // "clear" is tested before the name lookup, since it is not a mode in kNames.
  if (!body.is_object() || !body.contains("mode") || !body["mode"].is_string()) {
    throw Error("mode is required: drop, delay, stall, reject, malformed, http503, http-garbage, reorg or clear");
  }
  std::string mode = body["mode"].get<std::string>();
  if (mode == "clear") return std::nullopt;
  FaultRequest request;
  auto it = std::find_if(kNames.begin(), kNames.end(), [&](const auto& n) { return n.second == mode; });
  if (it == kNames.end()) throw Error("unknown fault mode: " + mode);
  request.mode = it->first;
  // Defaults are 10 s of duration and a 2 s delay; delayMs is read and range-checked for every
  // mode, though only Delay and Reorg use it.
  request.duration = millisMember(body, "durationMs", 10'000);
  request.delay = millisMember(body, "delayMs", 2'000);
  if (request.mode == FaultMode::Reorg && request.delay.count() < 100) {
    throw Error("delayMs must be at least 100 for reorg");
  }
  if (request.mode == FaultMode::Reject) {
    // The text must be a non-empty string for reject and is ignored for other modes.
    if (!body.contains("text") || !body["text"].is_string() || body["text"].get<std::string>().empty()) {
      throw Error("reject needs a non-empty text");
    }
    request.text = body["text"].get<std::string>();
  }
  return request;
}

void FaultState::set(const FaultRequest& request, Clock::time_point now) {
  // Replaces any earlier request of the same mode and restarts its duration; a durationMs of 0
  // puts the deadline at now, so the fault is never active.
  active_[request.mode] = {now + request.duration, request};
}

bool FaultState::isActive(FaultMode mode, Clock::time_point now) const {
  auto it = active_.find(mode);
  // The comparison is strict, so at the deadline itself the fault is already over.
  return it != active_.end() && now < it->second.first;
}

std::chrono::milliseconds FaultState::rpcDelay(Clock::time_point now) const {
  if (!isActive(FaultMode::Delay, now)) return std::chrono::milliseconds(0);
  // at() cannot throw here because isActive just found the entry.
  return active_.at(FaultMode::Delay).second.delay;
}

std::optional<std::chrono::milliseconds> FaultState::reorgInterval(Clock::time_point now) const {
  if (!isActive(FaultMode::Reorg, now)) return std::nullopt;
  return active_.at(FaultMode::Reorg).second.delay;
}

std::optional<std::string> FaultState::rejectText(Clock::time_point now) const {
  if (!isActive(FaultMode::Reject, now)) return std::nullopt;
  return active_.at(FaultMode::Reject).second.text;
}

// Remaining time is truncated to whole milliseconds and lapsed entries are skipped, so with no
// active fault the result is an empty object.
nlohmann::json FaultState::describe(Clock::time_point now) const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [mode, entry] : active_) {
    if (now < entry.first) {
      out[std::string(faultModeName(mode))] =
          std::chrono::duration_cast<std::chrono::milliseconds>(entry.first - now).count();
    }
  }
  return out;
}

}  // namespace tavro::devnet
