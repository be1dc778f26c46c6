/*
 * Seals a label book as JSON under a record key derived on each call from the chat private key
 * with its own info string, and opens it again. Every failure to open becomes nothing, so
 * loadLabels can set the record aside and start an empty book.
 */
#include "labels/label_store.h"

#include "sdk/error.h"
#include "sdk/secure_memory.h"

namespace tavro::labels {
namespace {

constexpr std::string_view kKeyInfo = "labels aes-256-gcm";

std::span<const uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string labelStoreKey(std::string_view chatAddress) { return kLabelStorePrefix + std::string(chatAddress); }

std::string sealLabelBook(const LabelBook& book, std::string_view privateKeyHex) {
  const chat::ChatStoreKey key = chat::deriveSealedRecordKey(privateKeyHex, kKeyInfo);
  const sdk::SecretString plaintext(labelBookToJson(book).dump());
  return chat::sealRecord(asBytes(plaintext.view()), key);
}

std::optional<LabelBook> tryOpenLabelRecord(std::string_view record, std::string_view privateKeyHex) {
  std::optional<sdk::SecretBytes> plain;
  try {
    // A private key that cannot derive a key throws tavro::Error here, and that is treated like a
    // record of another wallet.
    plain = chat::tryOpenRecord(record, chat::deriveSealedRecordKey(privateKeyHex, kKeyInfo));
  } catch (const Error&) {
    return std::nullopt;
  }
  if (!plain) return std::nullopt;
  // Parsing without exceptions turns plaintext that is not JSON into a discarded value, which is
  // no object, so labelBookFromJson answers nothing.
  return labelBookFromJson(nlohmann::json::parse(plain->bytes.begin(), plain->bytes.end(), nullptr, false));
}

StoredLabels loadLabels(chat::ChatRecordStore& store, std::string_view chatAddress, std::string_view privateKeyHex) {
  const std::string key = labelStoreKey(chatAddress);
  const std::optional<std::string> record = store.get(key);
  if (!record) return {};
  if (std::optional<LabelBook> book = tryOpenLabelRecord(*record, privateKeyHex)) return {std::move(*book), false};
  store.setAside(key);
  return {LabelBook{}, true};
}

void saveLabels(chat::ChatRecordStore& store, std::string_view chatAddress, std::string_view privateKeyHex,
                const LabelBook& book) {
  store.set(labelStoreKey(chatAddress), sealLabelBook(book, privateKeyHex));
}

}  // namespace tavro::labels
