/*
 * Computes the CID v0 that a single-block UnixFS file would get, and keeps content in memory under
 * that text. The protobuf bytes are written by hand, so that `ipfsMultihash` hashes exactly the
 * dag-pb node an IPFS add would build. `put` derives the CID, and `get` looks it up.
 */
#include "devnet/ipfs_store.h"

#include <algorithm>

#include "sdk/base58.h"
#include "sdk/error.h"
#include "sdk/hash.h"

namespace tavro::devnet {
namespace {

// Writes a protobuf varint with seven bits per byte, low bits first, and the high bit set on every
// byte but the last; for example, 300 becomes 0xAC 0x02.
void putVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Protobuf field with a length-delimited value.
void putField(std::string& out, uint8_t tag, std::string_view value) {
  // Writes the tag byte, then the value's length as a varint, then the value itself.
  out.push_back(static_cast<char>(tag));
  putVarint(out, value.size());
  out.append(value);
}

}  // namespace

Multihash ipfsMultihash(std::string_view content) {
  if (content.size() > kMaxIpfsContentBytes) {
    throw Error("content of " + std::to_string(content.size()) + " bytes exceeds one IPFS block");
  }
  // UnixFS Data {Type = File, Data = content, filesize}; an empty file has no Data field.
  std::string unixfs{"\x08\x02", 2};
  if (!content.empty()) putField(unixfs, 0x12, content);
  // The filesize field is written even for empty content, as a varint 0.
  unixfs.push_back(0x18);
  putVarint(unixfs, content.size());
  // PBNode {Data = unixfs}, no links.
  std::string node;
  putField(node, 0x0a, unixfs);
  // The digest is taken over the whole outer node, not over the raw content.
  sdk::Hash32 digest = sdk::sha256({reinterpret_cast<const uint8_t*>(node.data()), node.size()});
  Multihash multihash{0x12, 0x20};
  std::copy(digest.begin(), digest.end(), multihash.begin() + 2);
  return multihash;
}

std::string cidV0Text(const Multihash& multihash) { return sdk::base58Encode(multihash); }

std::string IpfsStore::put(std::string content) {
  // The CID is computed before `content` is moved into the map.
  std::string cid = cidV0Text(ipfsMultihash(content));
  // `try_emplace` leaves an existing entry untouched, so a second put of the same content neither
  // replaces nor moves it.
  objects_.try_emplace(cid, std::move(content));
  return cid;
}

std::optional<std::string_view> IpfsStore::get(std::string_view cid) const {
  // Builds a `std::string` key because the map's lookup takes the key type; the view returned
  // points into the stored string.
  auto it = objects_.find(std::string(cid));
  if (it == objects_.end()) return std::nullopt;
  return std::string_view(it->second);
}

}  // namespace tavro::devnet
