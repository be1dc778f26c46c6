// The engine as its status poll sees it: ticks ask the SDK wallet of the
// current node, and the node's answers land in the engine's state.
#pragma once

#include "engine/node/status_poll.h"

namespace tavro::engine {

class WalletEngine;

class EngineStatusPollSteps : public StatusPollSteps {
 public:
  explicit EngineStatusPollSteps(WalletEngine& engine) : engine_(engine) {}

  // Reconnects a dropped SDK wallet through the engine's Reconnector; false
  // without a wallet or while another attempt runs.
  boost::asio::awaitable<bool> connectIfDropped() override;
  boost::asio::awaitable<sdk::GetServerInfoResponse> serverInfo() override;
  // Takes the sync state, DAA score and index flag, shows "connected", asks
  // about lost submissions (Submissions), checks recent sends
  // (recheckRecentSends) and refreshes the fallback balance.
  boost::asio::awaitable<void> nodeAnswered(sdk::GetServerInfoResponse info) override;
  // A connected node that stopped answering shows as not connected.
  void nodeStalled() override;

 private:
  WalletEngine& engine_;
};

}  // namespace tavro::engine
