// The engine as the web-services topic sees it: the network, the node's
// connection and the wallet's addresses, read from the engine's state.
#pragma once

#include "engine/services/services_topic.h"
#include "engine/wallet_engine.h"

namespace tavro::engine {

class EngineServicesContext : public ServicesContext {
 public:
  explicit EngineServicesContext(const WalletEngine& engine) : engine_(engine) {}

  std::string networkId() const override { return engine_.networkId(); }
  bool nodeConnected() const override {
    return engine_.state().wallet && engine_.state().conn == ConnectionState::Connected;
  }
  std::optional<std::string> activeReceiveAddress() const override { return engine_.state().receiveAddress; }
  std::vector<std::string> receiveAddresses() const override { return engine_.state().receiveAddresses; }
  std::vector<std::string> accountAddresses() const override { return engine_.state().accountAddresses; }

 private:
  const WalletEngine& engine_;
};

}  // namespace tavro::engine
