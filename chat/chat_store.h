// The encrypted conversation store of one wallet on one network.
//
// The whole list is one record under "tavro.chats.v1." + chat address: the
// JSON text {"iv": base64 of a fresh 12-byte nonce, "data": base64 of the
// AES-256-GCM ciphertext ‖ 16-byte tag} of the list's JSON (no associated
// data). The key is HKDF-SHA-256 of the chat private key with the salt
// "QuillVaultSealX1" and the info "aes-256-gcm"; it is derived anew for
// every load and save and never kept.
//
// Sealing and opening are pure and thread-safe, so a caller may run them off
// the event thread for large lists; the record store is touched only by
// loadChats / saveChats / writeChatRecord.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "chat/conversation.h"
#include "engine/store/key_value_store.h"
#include "sdk/secure_memory.h"
#include "sdk/types.h"

namespace tavro::chat {

inline constexpr char kChatStorePrefix[] = "tavro.chats.v1.";
// Base64 is written in slices of this many bytes (a multiple of 3, so the
// joined slices are the base64 of the whole).
inline constexpr size_t kBase64SliceBytes = 24'576;

// The storage key of `chatAddress`'s conversations.
std::string chatStoreKey(std::string_view chatAddress);

// Where records are kept: the wallet's KeyValueStore, or a fake in tests.
class ChatRecordStore {
 public:
  virtual ~ChatRecordStore() = default;
  // The stored text, or nothing when absent; throws tavro::Error when the
  // store cannot be read.
  virtual std::optional<std::string> get(std::string_view key) = 0;
  // Replaces the record; throws tavro::Error when the write is refused.
  virtual void set(std::string_view key, std::string_view value) = 0;
  // Keeps the record under `key` unchanged under a key that says it could
  // not be read, with the time ("<key>.unreadable.<ms>"), and returns that
  // key; nothing when absent. Throws when it cannot. This form copies; a
  // store that can move the record in one step does so.
  virtual std::optional<std::string> setAside(std::string_view key);
};

class KeyValueChatRecordStore final : public ChatRecordStore {
 public:
  explicit KeyValueChatRecordStore(engine::KeyValueStore& store) : store_(store) {}
  std::optional<std::string> get(std::string_view key) override { return store_.get(key); }
  void set(std::string_view key, std::string_view value) override { store_.set(key, value); }
  std::optional<std::string> setAside(std::string_view key) override { return store_.setAside(key); }

 private:
  engine::KeyValueStore& store_;
};

using ChatStoreKey = sdk::SecretArray<32>;

// The AES-256-GCM key of the chat private key given as 64 hex characters.
// Throws tavro::Error("The chat key is not a valid private key.") otherwise.
ChatStoreKey deriveChatStoreKey(std::string_view privateKeyHex);

// The key of another record sealed with the chat private key: the same
// derivation with its own `info`, so no two kinds of record share a key.
// Throws like deriveChatStoreKey.
ChatStoreKey deriveSealedRecordKey(std::string_view privateKeyHex, std::string_view info);

// The record text {"iv", "data"} of `plaintext` under `key` and a fresh
// random nonce. Throws tavro::Error when encryption fails.
std::string sealRecord(std::span<const uint8_t> plaintext, const ChatStoreKey& key);

// The plaintext of a record text, or nothing when it cannot be opened
// (damaged JSON or base64, wrong key, changed byte).
std::optional<sdk::SecretBytes> tryOpenRecord(std::string_view record, const ChatStoreKey& key);

// Standard base64 (with "=" padding) of `bytes`, encoded slice by slice.
std::string base64Encode(std::span<const uint8_t> bytes);

// Standard base64 decoded strictly (length a multiple of 4, padding only at
// the end); nothing on any other text.
std::optional<sdk::Bytes> base64Decode(std::string_view text);

// The record text of `list` under a fresh random nonce. Throws tavro::Error
// when the key cannot be derived or encryption fails.
std::string sealChatList(const ChatList& list, std::string_view privateKeyHex);

// The list in a record text, or nothing when it cannot be opened (damaged
// JSON or base64, wrong key, changed byte, a plaintext that is not a JSON
// array).
std::optional<ChatList> tryOpenChatRecord(std::string_view record, std::string_view privateKeyHex);

// tryOpenChatRecord with an empty list for any fault.
ChatList openChatRecord(std::string_view record, std::string_view privateKeyHex);

// The stored list of `chatAddress`; never fails (a fault reads as empty and
// leaves the record as it is).
ChatList loadChats(ChatRecordStore& store, std::string_view chatAddress, std::string_view privateKeyHex);

// Seals and writes the whole list, replacing the previous record. Throws
// tavro::Error when sealing fails or the store refuses (the previous record
// then stays).
void saveChats(ChatRecordStore& store, std::string_view chatAddress, std::string_view privateKeyHex,
               const ChatList& list);

// Orders overlapping saves whose sealing runs elsewhere: each save takes a
// ticket when it starts (in the order the list changed) and asks, just
// before writing, whether it still may. A save whose list is older than one
// already written is dropped, so the record never goes back in time. A save
// is in flight from begin() until finish(), so a save that reads the record
// first can wait until every save begun before it has ended.
class ChatSaveOrder {
 public:
  uint64_t begin() {
    inFlight_.insert(++issued_);
    return issued_;
  }
  // True (and remembered) when no later ticket has been written yet.
  bool mayWrite(uint64_t ticket) {
    if (ticket <= written_) return false;
    written_ = ticket;
    return true;
  }
  // The save of `ticket` was written, dropped or failed.
  void finish(uint64_t ticket) { inFlight_.erase(ticket); }
  // True while a save begun before `ticket` has not finished.
  bool earlierInFlight(uint64_t ticket) const { return !inFlight_.empty() && *inFlight_.begin() < ticket; }

 private:
  uint64_t issued_ = 0;
  uint64_t written_ = 0;
  std::set<uint64_t> inFlight_;
};

}  // namespace tavro::chat
