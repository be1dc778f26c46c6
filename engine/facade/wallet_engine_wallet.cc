// The SDK wallet object and the handling of its events.
#include <charconv>

#include "engine/wallet_engine.h"

namespace tavro::engine {
namespace {

// Only the most recent 10 event types are kept, and the oldest are dropped first.
constexpr size_t kLastEventTypesKept = 10;

// An amount member that may come as a number or as decimal text; anything
// missing or unreadable counts as 0.
Tavi amountMember(const nlohmann::json& record, const char* member) {
  auto it = record.find(member);
  if (it == record.end()) return 0;
  // Negative numbers become 0, and floats are truncated toward zero, e.g. 12.9 gives 12.
  if (it->is_number_unsigned()) return it->get<Tavi>();
  if (it->is_number_integer()) return it->get<int64_t>() > 0 ? static_cast<Tavi>(it->get<int64_t>()) : 0;
  if (it->is_number_float()) return it->get<double>() > 0 ? static_cast<Tavi>(it->get<double>()) : 0;
  if (it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    Tavi value = 0;
    // The whole text must be unsigned decimal: "12" gives 12, while "12x", "-5", "+5", "" and
    // overflowing text all give 0.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() ? value : 0;
  }
  return 0;
}

// Gives none for a non-object, a missing member or a non-boolean value, so the text "true" is not
// read as true.
std::optional<bool> boolMember(const nlohmann::json& data, const char* member) {
  if (!data.is_object()) return std::nullopt;
  auto it = data.find(member);
  if (it == data.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

// A wallet is built from the current node settings only when none exists; an existing one is kept
// as is.
void WalletEngine::ensureWallet() {
  requireSdk();
  if (!state_.wallet) buildWallet(state_.nodeSettings);
}

// Replaces state_.wallet. The new listener carries a fresh generation, so events from the wallet
// it replaces are ignored from then on.
void WalletEngine::buildWallet(const NodeSettings& settings) {
  sdk::WalletOptions options;
  options.resident = false;
  options.networkId = settings.networkId;
  options.url = settings.url;
  options.dataDir = config_.dataDir;
  state_.wallet = std::shared_ptr<sdk::Wallet>(deps_.walletFactory(executor_, std::move(options)));
  state_.walletEndpoint = settings.endpoint();
  attachEvents();
}

void WalletEngine::attachEvents() {
  if (!state_.wallet) return;
  // Each attach increments the counter, so only the most recently attached listener passes the
  // check below.
  uint64_t generation = ++walletGeneration_;
  state_.wallet->addEventListener([this, generation](const sdk::WalletEvent& event) {
    // A dropped wallet may still finish what it was doing; its events no
    // longer describe the engine's node.
    if (generation != walletGeneration_) return;
    handleWalletEvent(event);
  });
}

WalletSource WalletEngine::currentWallet() const {
  // Once alive_ is gone the source returns null, and a caller that outlives the engine never reads
  // state_ through this.
  return [this, alive = std::weak_ptr<bool>(alive_)]() -> std::shared_ptr<sdk::Wallet> {
    if (alive.expired()) return nullptr;
    return state_.wallet;
  };
}

// Every event is counted and recorded, and emit runs for each one, including types this method
// does not handle.
void WalletEngine::handleWalletEvent(const sdk::WalletEvent& event) {
  state_.eventCount += 1;
  state_.lastEventTypes.push_back(event.type);
  while (state_.lastEventTypes.size() > kLastEventTypesKept) state_.lastEventTypes.pop_front();

  const nlohmann::json& data = event.data;
  if (event.type == "connect") {
    state_.conn = ConnectionState::Connected;
  } else if (event.type == "disconnect") {
    state_.conn = ConnectionState::Disconnected;
    state_.synced = false;
  } else if (event.type == "sync-state") {
    // "isSynced" takes precedence over "synced"; when neither is a boolean, the sync flag stays as
    // it was.
    std::optional<bool> synced = boolMember(data, "isSynced");
    if (!synced) synced = boolMember(data, "synced");
    if (synced) state_.synced = *synced;
  } else if (event.type == "server-status") {
    if (std::optional<bool> synced = boolMember(data, "isSynced")) state_.synced = *synced;
  } else if (event.type == "balance") {
    // An event names the account it counts; another account's coins are not
    // the active wallet's balance.
    const bool othersAccount = data.is_object() && data.contains("id") && data["id"].is_string() &&
                               state_.accountId && data["id"].get_ref<const std::string&>() != *state_.accountId;
    if (data.is_object() && data.contains("balance") && !othersAccount) {
      const nlohmann::json& balance = data["balance"];
      state_.gotBalanceEvent = true;
      // A balance that is not an object resets the balance to the default Balance.
      state_.balance = balance.is_object() ? Balance{amountMember(balance, "mature"), amountMember(balance, "pending")}
                                           : Balance{};
      auto addresses = data.find("addresses");
      if (addresses != data.end() && addresses->is_object()) {
        // The per-address map is replaced as a whole, and only when the event carries an addresses
        // object.
        state_.reportedBalances.clear();
        for (const auto& [address, own] : addresses->items()) {
          if (own.is_object()) state_.reportedBalances[address] = {amountMember(own, "mature"), amountMember(own, "pending")};
        }
        showActiveAddressBalance();
      }
    }
    // Scanning is cleared by any balance event, including one for another account.
    state_.scanning = false;
  }
  emit();
}

}  // namespace tavro::engine
