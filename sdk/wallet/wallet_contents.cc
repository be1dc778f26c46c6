/*
 * Encodes and decodes the two plaintext sections of a wallet file. Accounts are a JSON object
 * holding an "accounts" array; key data is a length-prefixed binary list written with rpc::Writer
 * and read back with rpc::Reader. Both decoders turn any malformed input into an Error carrying
 * kDamagedFileMessage, so callers see one message for every layout fault.
 */
#include "sdk/wallet/wallet_contents.h"

#include <nlohmann/json.hpp>

#include "sdk/error.h"
#include "sdk/rpc/codec.h"
#include "sdk/wallet/file_format.h"

namespace tavro::sdk::wallet {
namespace {

constexpr size_t kMaxRecords = 100000;

}  // namespace

Bytes encodeAccounts(const std::vector<AccountRecord>& accounts) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& a : accounts) {
    list.push_back({{"id", a.id},
                    {"name", a.name},
                    {"type", a.type},
                    {"prvKeyDataId", a.prvKeyDataId},
                    {"accountIndex", a.accountIndex},
                    {"xpub", a.xpub},
                    {"receiveIndex", a.receiveIndex},
                    {"changeIndex", a.changeIndex}});
  }
  std::string body = nlohmann::json{{"accounts", list}}.dump();
  return {body.begin(), body.end()};
}

std::vector<AccountRecord> decodeAccounts(std::span<const uint8_t> bytes) {
  // With exceptions turned off, bad JSON parses to a discarded value, which then fails the
  // is_object check instead of throwing a parse error.
  auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!json.is_object() || !json.contains("accounts") || !json["accounts"].is_array()) {
    throw Error(kDamagedFileMessage);
  }
  std::vector<AccountRecord> out;
  try {
    for (const auto& a : json["accounts"]) {
      AccountRecord r;
      r.id = a.at("id").get<std::string>();
      r.name = a.at("name").get<std::string>();
      r.type = a.at("type").get<std::string>();
      r.prvKeyDataId = a.at("prvKeyDataId").get<std::string>();
      r.accountIndex = a.at("accountIndex").get<uint32_t>();
      r.xpub = a.at("xpub").get<std::string>();
      r.receiveIndex = a.at("receiveIndex").get<uint32_t>();
      r.changeIndex = a.at("changeIndex").get<uint32_t>();
      out.push_back(std::move(r));
    }
  } catch (const nlohmann::json::exception&) {
    throw Error(kDamagedFileMessage);
  }
  return out;
}

SecretBytes encodeKeyData(const std::vector<KeyDataRecord>& records) {
  size_t size = 4;
  // Example: one record with id "a", kind "mnemonic", an empty name and a 24-byte phrase reserves
  // 4 + 16 + 1 + 8 + 0 + 24 = 53 bytes; the 16 pays for four u32 length prefixes.
  for (const auto& r : records) size += 16 + r.id.size() + r.kind.size() + r.name.size() + r.phrase.str().size();
  rpc::Writer w;
  w.reserve(size);  // one allocation: no stray copies of the phrases
  w.u32(static_cast<uint32_t>(records.size()));
  for (const auto& r : records) {
    w.string(r.id);
    w.string(r.kind);
    w.string(r.name);
    w.string(r.phrase.str());
  }
  SecretBytes out;
  out.bytes = w.take();
  return out;
}

std::vector<KeyDataRecord> decodeKeyData(std::span<const uint8_t> bytes) {
  try {
    rpc::Reader in(bytes);
    size_t count = in.count(16);
    // The claimed count is capped before the vector is sized, so a bad header cannot force a huge
    // allocation.
    if (count > kMaxRecords) throw Error(kDamagedFileMessage);
    std::vector<KeyDataRecord> out(count);
    for (auto& r : out) {
      r.id = in.string();
      r.kind = in.string();
      r.name = in.string();
      r.phrase = SecretString(in.string());
    }
    // Bytes left over after the last record count as a damaged section.
    in.expectEnd();
    return out;
  } catch (const Error&) {
    throw Error(kDamagedFileMessage);
  }
}

}  // namespace tavro::sdk::wallet
