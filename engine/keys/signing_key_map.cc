/*
 * Keeps addresses_ and keys_ as parallel vectors, with index_ mapping each address to the position
 * it shares in both.
 */
#include "engine/keys/signing_key_map.h"

namespace tavro::engine {

void SigningKeyMap::insert(std::string address, sdk::PrivateKey key) {
  if (contains(address)) return;
  // Emplaced before address is moved out below; keys_.size() is the slot both pushes fill next.
  index_.emplace(address, keys_.size());
  addresses_.push_back(std::move(address));
  keys_.push_back(std::move(key));
}

const sdk::PrivateKey* SigningKeyMap::find(std::string_view address) const {
  auto it = index_.find(address);
  return it == index_.end() ? nullptr : &keys_[it->second];
}

}  // namespace tavro::engine
