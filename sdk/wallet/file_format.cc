#include "sdk/wallet/file_format.h"

#include <algorithm>

#include "sdk/error.h"
#include "sdk/rpc/codec.h"

namespace tavro::sdk::wallet {
namespace {

void writeSection(rpc::Writer& out, const SealedSection& section) {
  out.u32(static_cast<uint32_t>(kNonceBytes + section.ciphertext.size()));
  out.raw(section.nonce);
  out.raw(section.ciphertext);
}

SealedSection readSection(rpc::Reader& in) {
  rpc::Reader section(in.byteView());
  SealedSection out;
  auto nonce = section.raw(kNonceBytes);
  std::copy(nonce.begin(), nonce.end(), out.nonce.begin());
  if (section.remaining() < kTagBytes) throw Error(kDamagedFileMessage);
  auto ciphertext = section.raw(section.remaining());
  out.ciphertext.assign(ciphertext.begin(), ciphertext.end());
  return out;
}

WalletFileImage decodeImage(rpc::Reader& in) {
  auto magic = in.raw(kFileMagic.size());
  if (!std::equal(magic.begin(), magic.end(), kFileMagic.begin())) throw Error(kDamagedFileMessage);
  if (in.u16() != kFileVersion) {
    throw Error("The wallet file was written by a newer version of Tavro Wallet.");
  }
  if (in.u8() != kKdfArgon2id13) throw Error(kDamagedFileMessage);
  WalletFileImage image;
  image.kdf.opsLimit = in.u64();
  image.kdf.memLimit = in.u64();
  if (image.kdf.opsLimit < kMinOpsLimit || image.kdf.opsLimit > kMaxOpsLimit ||
      image.kdf.memLimit < kMinMemLimit || image.kdf.memLimit > kMaxMemLimit) {
    throw Error(kDamagedFileMessage);
  }
  auto salt = in.raw(kSaltBytes);
  std::copy(salt.begin(), salt.end(), image.kdf.salt.begin());
  auto title = in.raw(in.u16());
  if (title.size() > kMaxTitleBytes) throw Error(kDamagedFileMessage);
  image.title.assign(title.begin(), title.end());
  image.accounts = readSection(in);
  image.keyData = readSection(in);
  in.expectEnd();
  return image;
}

}  // namespace

Bytes encodeHeader(const std::string& title, const KdfParams& kdf) {
  if (title.size() > kMaxTitleBytes) throw Error("Wallet title is too long.");
  rpc::Writer w;
  w.raw(kFileMagic);
  w.u16(kFileVersion);
  w.u8(kKdfArgon2id13);
  w.u64(kdf.opsLimit);
  w.u64(kdf.memLimit);
  w.raw(kdf.salt);
  w.u16(static_cast<uint16_t>(title.size()));
  w.raw({reinterpret_cast<const uint8_t*>(title.data()), title.size()});
  return w.take();
}

Bytes associatedData(const std::string& title, const KdfParams& kdf, Section section) {
  Bytes out = encodeHeader(title, kdf);
  out.push_back(static_cast<uint8_t>(section));
  return out;
}

Bytes encodeWalletFile(const WalletFileImage& image) {
  rpc::Writer w;
  w.raw(encodeHeader(image.title, image.kdf));
  writeSection(w, image.accounts);
  writeSection(w, image.keyData);
  return w.take();
}

WalletFileImage decodeWalletFile(std::span<const uint8_t> bytes) {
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
