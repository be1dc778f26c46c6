// What the chat session needs of the wallet engine: the chat key, sealed
// requests, a few status values and its change events. WalletChatEngine
// serves them from the WalletEngine; tests use a fake.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "engine/engine_state.h"
#include "engine/ai/inference_operations.h"
#include "sdk/secure_memory.h"

namespace tavro::engine {
class WalletEngine;
}

namespace tavro::chat {

// The status values the chat re-reads on every change event.
struct ChatEngineStatus {
  bool open = false;  // a wallet is open (false once locked)
  std::optional<std::string> accountId;
  std::string networkId;
  std::optional<std::string> firstReceiveAddress;
  std::optional<sdk::DaaScore> nodeDaa;
  sdk::Tavi matureTavi = 0;
};

struct ChatIdentity {
  std::string address;
  sdk::SecretString privateKeyHex;
};

class ChatEngine {
 public:
  virtual ~ChatEngine() = default;
  virtual ChatEngineStatus status() const = 0;
  // Throws tavro::Error with the engine's message ("Wallet is locked.", …).
  virtual ChatIdentity chatKey() = 0;
  virtual boost::asio::awaitable<engine::SealedSubmission> submitSealedInference(
      engine::SealedInferenceRequest request) = 0;
  // Adds a change listener; the returned function removes it.
  virtual std::function<void()> subscribe(std::function<void()> listener) = 0;
  // Tells every listener (and with it the page) that something changed.
  virtual void emitChange() = 0;
  // Web-service origin of the current network (explorer reads and links).
  virtual std::string webOrigin() const = 0;
  // Ids of the wallet's recent transactions found lost to a conflicting
  // spend after the chain changed (the activity's not-confirmed mark).
  virtual std::set<std::string> lostTransactions() const = 0;
};

class WalletChatEngine final : public ChatEngine {
 public:
  explicit WalletChatEngine(engine::WalletEngine& engine) : engine_(engine) {}
  ChatEngineStatus status() const override;
  ChatIdentity chatKey() override;
  boost::asio::awaitable<engine::SealedSubmission> submitSealedInference(
      engine::SealedInferenceRequest request) override;
  std::function<void()> subscribe(std::function<void()> listener) override;
  void emitChange() override;
  std::string webOrigin() const override;
  std::set<std::string> lostTransactions() const override;

 private:
  engine::WalletEngine& engine_;
};

}  // namespace tavro::chat
