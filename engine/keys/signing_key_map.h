// The keys one signing operation may use: address text -> private key,
// derived afresh from the recovery phrase for that operation and wiped when
// the map goes out of scope (sdk::PrivateKey wipes itself).
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/keys.h"

namespace tavro::engine {

class SigningKeyMap {
 public:
  // Adds `key` under `address`; an address that already has a key keeps it.
  void insert(std::string address, sdk::PrivateKey key);

  bool contains(std::string_view address) const { return index_.find(address) != index_.end(); }
  // The key of `address`, or null.
  const sdk::PrivateKey* find(std::string_view address) const;
  size_t size() const { return keys_.size(); }

  // Keys and their addresses in insertion order: index by index, the receive
  // key before the change key. keys()[i] belongs to addresses()[i].
  std::span<const sdk::PrivateKey> keys() const { return keys_; }
  const std::vector<std::string>& addresses() const { return addresses_; }

 private:
  std::vector<std::string> addresses_;
  std::vector<sdk::PrivateKey> keys_;
  std::map<std::string, size_t, std::less<>> index_;
};

}  // namespace tavro::engine
