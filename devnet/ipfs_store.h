// The devnet's IPFS gateway content: published answers kept under their
// CID v0, the identifier `ipfs add` gives a small file (a dag-pb node holding
// one UnixFS file block, hashed with SHA-256).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavro::devnet {

using Multihash = std::array<uint8_t, 34>;  // 0x12 0x20 then the SHA-256 digest

// Largest content stored as a single block (the gateway's chunk size).
inline constexpr size_t kMaxIpfsContentBytes = 262144;

// The multihash of `content` as a single-block UnixFS file. Throws
// tavro::Error for content above kMaxIpfsContentBytes.
Multihash ipfsMultihash(std::string_view content);

// The CID v0 text of a multihash: its base58 form, 46 characters, "Qm...".
std::string cidV0Text(const Multihash& multihash);

class IpfsStore {
 public:
  // Keeps `content` and returns its CID v0 text; storing the same content
  // twice keeps one copy.
  std::string put(std::string content);

  // The content stored under `cid`, or nothing.
  std::optional<std::string_view> get(std::string_view cid) const;

  size_t size() const { return objects_.size(); }

 private:
  std::unordered_map<std::string, std::string> objects_;
};

}  // namespace tavro::devnet
