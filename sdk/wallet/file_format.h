// The wallet file's binary layout: a clear header (magic, version, title,
// Argon2id parameters) followed by two XChaCha20-Poly1305 sealed sections,
// the accounts and the key data. docs/protocol.md "Wallet file" describes it.
//
// This unit only frames bytes; sealing lives in file_key.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "sdk/cipher.h"
#include "sdk/types.h"

namespace tavro::sdk::wallet {

inline constexpr std::array<uint8_t, 8> kFileMagic = {'T', 'A', 'V', 'R', 'O', 'W', 'L', 'T'};
inline constexpr uint16_t kFileVersion = 1;
inline constexpr uint8_t kKdfArgon2id13 = 1;
inline constexpr size_t kMaxTitleBytes = 256;
inline constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

// Bounds on the Argon2id cost a file may ask for, so a hostile file cannot
// make opening allocate or compute without limit (the cipher's own limits).
inline constexpr uint32_t kMinKdfPasses = 1;
inline constexpr uint32_t kMinKdfMemoryKiB = 8;

// The message for any file that is not a well-formed wallet file.
inline constexpr const char* kDamagedFileMessage = "The wallet file is damaged or is not a wallet file.";

struct KdfParams {
  KdfCost cost{};
  std::array<uint8_t, kSaltBytes> salt{};
};

// True when the cost is within the bounds above.
bool isAcceptedCost(const KdfCost& cost);

// A section as sealed by the cipher: nonce (24) ‖ ciphertext ‖ tag (16).
using SealedSection = Bytes;

struct WalletFileImage {
  std::string title;
  KdfParams kdf;
  SealedSection accounts;
  SealedSection keyData;
};

// Which section a seal belongs to; part of its associated data.
enum class Section : uint8_t { Accounts = 'A', KeyData = 'K' };

// The header bytes (magic through title) that every section authenticates.
Bytes encodeHeader(const std::string& title, const KdfParams& kdf);

// The associated data of one section: the header followed by its tag byte.
Bytes associatedData(const std::string& title, const KdfParams& kdf, Section section);

Bytes encodeWalletFile(const WalletFileImage& image);

// Parses and range-checks a file; throws Error(kDamagedFileMessage) on any
// defect (bad magic, unknown version, out-of-range cost, short or extra bytes).
WalletFileImage decodeWalletFile(std::span<const uint8_t> bytes);

}  // namespace tavro::sdk::wallet
