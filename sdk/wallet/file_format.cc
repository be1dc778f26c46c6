/*
 * Serialises a wallet file image with the codec's Writer and parses it back with its Reader, in
 * the same field order. The bytes from encodeHeader start the file and, with a section tag
 * appended, form each section's associated data.
 */
#include "sdk/wallet/file_format.h"

#include <algorithm>

#include "sdk/error.h"
#include "sdk/rpc/codec.h"

namespace tavro::sdk::wallet {
namespace {

SealedSection readSection(rpc::Reader& in) {
  auto section = in.byteView();
  // A section shorter than a nonce plus a tag cannot be a sealed section, even of empty plaintext.
  if (section.size() < kNonceBytes + kTagBytes) throw Error(kDamagedFileMessage);
  return SealedSection(section.begin(), section.end());
}

WalletFileImage decodeImage(rpc::Reader& in) {
  auto magic = in.raw(kFileMagic.size());
  if (!std::equal(magic.begin(), magic.end(), kFileMagic.begin())) throw Error(kDamagedFileMessage);
  // Any version other than the current one is reported as newer.
  if (in.u16() != kFileVersion) {
    throw Error("The wallet file was written by a newer version of Tavro Wallet.");
  }
  if (in.u8() != kKdfArgon2id13) throw Error(kDamagedFileMessage);
  WalletFileImage image;
  image.kdf.cost.passes = in.u32();
  image.kdf.cost.memoryKiB = in.u32();
  if (!isAcceptedCost(image.kdf.cost)) throw Error(kDamagedFileMessage);
  auto salt = in.raw(kSaltBytes);
  std::copy(salt.begin(), salt.end(), image.kdf.salt.begin());
  // The title length is a 16-bit prefix read before the title bytes; a length above kMaxTitleBytes
  // is rejected.
  auto title = in.raw(in.u16());
  if (title.size() > kMaxTitleBytes) throw Error(kDamagedFileMessage);
  image.title.assign(title.begin(), title.end());
  image.accounts = readSection(in);
  image.keyData = readSection(in);
  // Any bytes left after the key data section make the file invalid.
  in.expectEnd();
  return image;
}

}  // namespace

bool isAcceptedCost(const KdfCost& cost) {
  return cost.passes >= kMinKdfPasses && cost.passes <= kMaxKdfPasses && cost.memoryKiB >= kMinKdfMemoryKiB &&
         cost.memoryKiB <= kMaxKdfMemoryKiB;
}

Bytes encodeHeader(const std::string& title, const KdfParams& kdf) {
  if (title.size() > kMaxTitleBytes) throw Error("Wallet title is too long.");
  rpc::Writer w;
  w.raw(kFileMagic);
  w.u16(kFileVersion);
  w.u8(kKdfArgon2id13);
  w.u32(kdf.cost.passes);
  w.u32(kdf.cost.memoryKiB);
  w.raw(kdf.salt);
  w.u16(static_cast<uint16_t>(title.size()));
  w.raw({reinterpret_cast<const uint8_t*>(title.data()), title.size()});
  return w.take();
}

Bytes associatedData(const std::string& title, const KdfParams& kdf, Section section) {
  Bytes out = encodeHeader(title, kdf);
  // The tag byte binds each seal to its section, so swapping the two sections or altering any
  // header field makes opening fail.
  out.push_back(static_cast<uint8_t>(section));
  return out;
}

Bytes encodeWalletFile(const WalletFileImage& image) {
  rpc::Writer w;
  w.raw(encodeHeader(image.title, image.kdf));
  w.bytes(image.accounts);
  w.bytes(image.keyData);
  return w.take();
}

WalletFileImage decodeWalletFile(std::span<const uint8_t> bytes) {
  // The size cap is checked before any field is parsed.
  if (bytes.size() > kMaxFileBytes) throw Error(kDamagedFileMessage);
  rpc::Reader in(bytes);
  try {
    return decodeImage(in);
  } catch (const Error& e) {
    // A short or overlong layout reads as "damaged", never as codec jargon.
    if (std::string_view(e.what()).starts_with("malformed")) throw Error(kDamagedFileMessage);
    throw;
  }
}

}  // namespace tavro::sdk::wallet
