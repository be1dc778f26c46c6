// Saving the settings dialog: the node and the auto-lock minutes together.
#include <cmath>

#include "engine/session/auto_lock.h"
#include "engine/support/messages.h"
#include "engine/wallet_engine.h"

namespace tavro::engine {

boost::asio::awaitable<SavedSettings> WalletEngine::saveSettings(NodeSettings settings, double autoLockMinutes) {
  if (std::optional<Message> problem = nodeSettingsProblem(settings)) throw EngineError(*problem);
  if (std::isnan(autoLockMinutes)) throw EngineError(kAutoLockNotANumber);
  const bool changed = nodeChanges(loadNodeSettings(store(), config_.fallbackNode), settings);
  // A node that cannot be applied is not stored either.
  if (changed) requireSdk();

  saveNodeSettings(store(), settings);
  saveAutoLockMinutes(store(), autoLockMinutes);
  SavedSettings saved{loadAutoLockMinutes(store()), changed};
  if (changed) co_await setNode(std::move(settings));
  co_return saved;
}

}  // namespace tavro::engine
