// The sealed label book (labels and contacts) of one wallet on one network.
//
// The book is one record under "tavro.labels.v1." + the wallet's chat
// address, sealed like the conversations (chat/chat_store.h): AES-256-GCM
// under a key derived by HKDF-SHA-256 from the chat private key, with the
// info "labels aes-256-gcm" so the two records never share a key. Nothing
// of a label is stored in the clear.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "chat/chat_store.h"
#include "labels/label_book.h"

namespace tavro::labels {

inline constexpr char kLabelStorePrefix[] = "tavro.labels.v1.";

// The storage key of the labels of the wallet whose chat address this is.
std::string labelStoreKey(std::string_view chatAddress);

// The record text of `book` under a fresh nonce. Throws tavro::Error when
// the key is not a private key or encryption fails.
std::string sealLabelBook(const LabelBook& book, std::string_view privateKeyHex);

// The book in a record text, or nothing when it cannot be opened (damaged,
// another wallet's, not a book).
std::optional<LabelBook> tryOpenLabelRecord(std::string_view record, std::string_view privateKeyHex);

struct StoredLabels {
  LabelBook book;
  // The record could not be opened and was set aside unchanged: the book
  // is empty and a save begins a new record.
  bool setAside = false;
};

// The stored book (empty when there is none). A record that cannot be
// opened is set aside first. Throws when the store cannot be read or the
// record cannot be set aside: the caller must then not save.
StoredLabels loadLabels(chat::ChatRecordStore& store, std::string_view chatAddress, std::string_view privateKeyHex);

// Seals and writes the whole book. Throws when sealing fails or the store
// refuses (the previous record then stays).
void saveLabels(chat::ChatRecordStore& store, std::string_view chatAddress, std::string_view privateKeyHex,
                const LabelBook& book);

}  // namespace tavro::labels
