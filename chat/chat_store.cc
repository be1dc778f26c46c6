/*
 * Keeps the chat list encrypted at rest. The list's JSON is sealed with AES-256-GCM under a key
 * derived by HKDF-SHA256 from the chat private key, then stored as a JSON record holding the
 * base64 nonce and the base64 ciphertext followed by the tag. Each seal draws a fresh random
 * nonce. Opening turns every failure into nothing, whether bad key hex, bad record JSON, bad
 * base64, a wrong nonce length or a failed tag, and the load path turns that into an empty list.
 */
#include "chat/chat_store.h"

#include <openssl/evp.h>

#include <array>
#include <chrono>
#include <memory>

#include "inference/envelope_crypto.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/random.h"

namespace tavro::chat {
namespace {

using nlohmann::json;

constexpr std::string_view kKeySalt = "QuillVaultSealX1";
constexpr std::string_view kKeyInfo = "aes-256-gcm";
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr char kInvalidChatKey[] = "The chat key is not a valid private key.";
constexpr char kEncryptionFailed[] = "The conversations could not be encrypted.";

// Views the text's bytes in place without copying.
std::span<const uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct CipherDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// ciphertext ‖ tag; throws on any library failure.
sdk::Bytes aesGcmSeal(const ChatStoreKey& key, std::span<const uint8_t, kNonceBytes> nonce,
                      std::span<const uint8_t> plaintext) {
  CipherContext ctx(EVP_CIPHER_CTX_new());
  // The buffer holds the ciphertext, which GCM makes as long as the plaintext, followed by the
  // 16-byte tag.
  sdk::Bytes out(plaintext.size() + kTagBytes);
  int length = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) {
    throw Error(kEncryptionFailed);
  }
  // EVP lengths are int: feed large lists in slices.
  size_t done = 0;
  while (done < plaintext.size()) {
    // Slices of at most 1<<30 bytes keep each length inside int.
    int chunk = static_cast<int>(std::min<size_t>(plaintext.size() - done, 1 << 30));
    if (EVP_EncryptUpdate(ctx.get(), out.data() + done, &length, plaintext.data() + done, chunk) != 1) {
      throw Error(kEncryptionFailed);
    }
    done += static_cast<size_t>(length);
  }
  // GCM's final step writes no bytes, so the tag lands right after the ciphertext at
  // plaintext.size().
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + done, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out.data() + plaintext.size()) != 1) {
    throw Error(kEncryptionFailed);
  }
  return out;
}

// The plaintext, or nothing when the tag does not verify.
std::optional<sdk::SecretBytes> aesGcmOpen(const ChatStoreKey& key, std::span<const uint8_t, kNonceBytes> nonce,
                                           std::span<const uint8_t> sealed) {
  // A record shorter than the tag cannot hold one and is rejected before any decryption.
  if (sealed.size() < kTagBytes) return std::nullopt;
  const size_t textBytes = sealed.size() - kTagBytes;
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) {
    return std::nullopt;
  }
  sdk::SecretBytes plain(textBytes);
  int length = 0;
  size_t done = 0;
  while (done < textBytes) {
    int chunk = static_cast<int>(std::min<size_t>(textBytes - done, 1 << 30));
    if (EVP_DecryptUpdate(ctx.get(), plain.data() + done, &length, sealed.data() + done, chunk) != 1) {
      return std::nullopt;
    }
    done += static_cast<size_t>(length);
  }
  std::array<uint8_t, kTagBytes> tag;
  // The tag is the last 16 bytes; it must be set before DecryptFinal, which fails when it does not
  // match, and the decrypted text is then not returned.
  std::copy(sealed.end() - kTagBytes, sealed.end(), tag.begin());
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), plain.data() + done, &length) != 1) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace

std::string chatStoreKey(std::string_view chatAddress) { return kChatStorePrefix + std::string(chatAddress); }

ChatStoreKey deriveChatStoreKey(std::string_view privateKeyHex) {
  return deriveSealedRecordKey(privateKeyHex, kKeyInfo);
}

ChatStoreKey deriveSealedRecordKey(std::string_view privateKeyHex, std::string_view info) {
  sdk::SecretArray<32> secret;
  try {
    // The key hex is read into a 32-byte secret; any parse error becomes the one invalid-key
    // message.
    sdk::fromHexInto(privateKeyHex, secret.span());
  } catch (const Error&) {
    throw Error(kInvalidChatKey);
  }
  ChatStoreKey key;
  // The info string separates keys: the same private key with another info gives an unrelated key,
  // and deriveChatStoreKey passes its own.
  inference::hkdfSha256(asBytes(kKeySalt), secret.span(), asBytes(info), key.span());
  return key;
}

std::string base64Encode(std::span<const uint8_t> bytes) {
  // Slices a multiple of 3 bytes long encode without padding, so only the last slice can end in
  // '='; the buffer has one more byte for the terminator EVP_EncodeBlock writes.
  static_assert(kBase64SliceBytes % 3 == 0);
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::array<unsigned char, kBase64SliceBytes / 3 * 4 + 1> text;
  for (size_t start = 0; start < bytes.size(); start += kBase64SliceBytes) {
    const size_t length = std::min(kBase64SliceBytes, bytes.size() - start);
    const int written = EVP_EncodeBlock(text.data(), bytes.data() + start, static_cast<int>(length));
    out.append(reinterpret_cast<const char*>(text.data()), static_cast<size_t>(written));
  }
  return out;
}

std::optional<sdk::Bytes> base64Decode(std::string_view text) {
  // Only whole base64 is accepted: a length not a multiple of 4, or any character outside the
  // alphabet before at most two trailing '=', gives nothing.
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    const char c = text[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) return std::nullopt;
  }
  sdk::Bytes out(text.size() / 4 * 3);
  // Decode in slices: EVP takes int lengths.
  constexpr size_t kSliceChars = 1 << 28;
  size_t written = 0;
  for (size_t start = 0; start < text.size(); start += kSliceChars) {
    const size_t length = std::min(kSliceChars, text.size() - start);
    const int n = EVP_DecodeBlock(out.data() + written, reinterpret_cast<const unsigned char*>(text.data() + start),
                                  static_cast<int>(length));
    if (n < 0) return std::nullopt;
    written += static_cast<size_t>(n);
  }
  // EVP_DecodeBlock counts padding as zero bytes; for "TWE=" it writes 3, and a padding of 1 trims
  // that to 2.
  out.resize(written - padding);
  return out;
}

std::string sealRecord(std::span<const uint8_t> plaintext, const ChatStoreKey& key) {
  // A new random nonce per seal, since GCM must not reuse a nonce under the same key.
  const std::array<uint8_t, kNonceBytes> nonce = sdk::randomArray<kNonceBytes>();
  const sdk::Bytes sealed = aesGcmSeal(key, nonce, plaintext);
  nlohmann::ordered_json record{{"iv", base64Encode(nonce)}, {"data", base64Encode(sealed)}};
  return record.dump();
}

std::optional<sdk::SecretBytes> tryOpenRecord(std::string_view record, const ChatStoreKey& key) {
  // Parsing without exceptions yields a discarded value for bad JSON, which is not an object and
  // so gives nothing.
  const json parsed = json::parse(record, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  auto iv = parsed.find("iv");
  auto data = parsed.find("data");
  if (iv == parsed.end() || data == parsed.end() || !iv->is_string() || !data->is_string()) return std::nullopt;
  const auto nonce = base64Decode(iv->get_ref<const std::string&>());
  const auto sealed = base64Decode(data->get_ref<const std::string&>());
  if (!nonce || nonce->size() != kNonceBytes || !sealed) return std::nullopt;
  return aesGcmOpen(key, std::span<const uint8_t, kNonceBytes>(nonce->data(), kNonceBytes), *sealed);
}

std::string sealChatList(const ChatList& list, std::string_view privateKeyHex) {
  const ChatStoreKey key = deriveChatStoreKey(privateKeyHex);
  // Invalid UTF-8 in the list is replaced when dumped instead of throwing; the plaintext lives in
  // a SecretString.
  sdk::SecretString plaintext(chatListToJson(list).dump(-1, ' ', false, json::error_handler_t::replace));
  return sealRecord(asBytes(plaintext.view()), key);
}

std::optional<std::string> ChatRecordStore::setAside(std::string_view key) {
  std::optional<std::string> value = get(key);
  if (!value) return std::nullopt;
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const std::string base = std::string(key) + ".unreadable." + std::to_string(now.count());
  std::string aside = base;
  // If the timestamped key is taken, ".2", ".3" and so on are tried until one is free; the record
  // under the original key is left in place.
  for (int n = 2; get(aside); ++n) aside = base + "." + std::to_string(n);
  set(aside, *value);
  return aside;
}

std::optional<ChatList> tryOpenChatRecord(std::string_view record, std::string_view privateKeyHex) {
  std::optional<sdk::SecretBytes> plain;
  try {
    // An invalid key makes the record unreadable rather than throwing.
    plain = tryOpenRecord(record, deriveChatStoreKey(privateKeyHex));
  } catch (const Error&) {
    return std::nullopt;
  }
  if (!plain) return std::nullopt;
  const json list = json::parse(plain->bytes.begin(), plain->bytes.end(), nullptr, false);
  // A record that opens to anything but a JSON array is unreadable too.
  if (!list.is_array()) return std::nullopt;
  return chatListFromJson(list);
}

ChatList openChatRecord(std::string_view record, std::string_view privateKeyHex) {
  return tryOpenChatRecord(record, privateKeyHex).value_or(ChatList{});
}

ChatList loadChats(ChatRecordStore& store, std::string_view chatAddress, std::string_view privateKeyHex) {
  std::optional<std::string> record;
  try {
    record = store.get(chatStoreKey(chatAddress));
  } catch (const std::exception&) {
    // A failed read, no record, an empty record and an unreadable one all give an empty list, so
    // the caller cannot tell them apart.
    return {};
  }
  if (!record || record->empty()) return {};
  return openChatRecord(*record, privateKeyHex);
}

void saveChats(ChatRecordStore& store, std::string_view chatAddress, std::string_view privateKeyHex,
               const ChatList& list) {
  // Each save replaces the whole record with a freshly sealed one.
  store.set(chatStoreKey(chatAddress), sealChatList(list, privateKeyHex));
}

}  // namespace tavro::chat
