/*
 * Keeps at most one wallet file open and makes every change to it. Names are checked by pathOf,
 * keys come from FileKey::derive, and each section is sealed with associated data binding title,
 * KDF parameters and section. Opening runs in two steps: load validates without touching members,
 * then adopt installs the image, key, accounts and a fresh password verifier. Mutating operations
 * build new contents in locals, write the file with writeFileAtomically, and only then assign
 * image_ and accounts_. Once a file is open, password checks compare a keyed BLAKE2b hash instead
 * of running the key derivation again.
 */
#include "sdk/wallet/wallet_store.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "sdk/error.h"
#include "sdk/hash.h"
#include "sdk/hex.h"
#include "sdk/random.h"
#include "sdk/wallet/atomic_file.h"

namespace tavro::sdk::wallet {
namespace {

constexpr size_t kMaxFilenameBytes = 128;
// Issued indices stop at this value, so the last address handed out is 0x7fffffff.
constexpr uint32_t kMaxAddressIndex = 0x7fffffff;  // highest non-hardened index

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Keyed BLAKE2b-256 of the password; the temporary digest is wiped once it has been copied into
// the secret holder.
void computeVerifier(std::string_view secret, const SecretArray<32>& key, SecretArray<32>& out) {
  Hash32 mac = blake2b256(bytesOf(secret), key.span());
  std::copy(mac.begin(), mac.end(), out.bytes.begin());
  secureWipe(mac.data(), mac.size());
}

}  // namespace

WalletStore::WalletStore(std::filesystem::path dataDir, uint64_t opsLimit, uint64_t memLimit)
    : dataDir_(std::move(dataDir)), opsLimit_(opsLimit), memLimit_(memLimit) {}

std::filesystem::path WalletStore::pathOf(const std::string& filename) const {
  // The name comes from callers: never let it leave the data folder.
  bool plain = !filename.empty() && filename.size() <= kMaxFilenameBytes && filename != "." &&
               filename != ".." && filename.front() != '.' &&
               std::all_of(filename.begin(), filename.end(), [](char c) {
                 // Only ASCII letters, digits, '-', '_' and '.' pass, so no separator can appear.
                 // A leading dot is refused too, so "../x", ".hidden" and ".." all fail.
                 return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
               });
  if (!plain) throw Error("Invalid wallet file name.");
  return dataDir_ / filename;
}

bool WalletStore::exists(const std::string& filename) const {
  std::error_code error;
  bool found = std::filesystem::exists(pathOf(filename), error);
  if (error) throw Error("Could not check the wallet file: " + error.message());
  return found;
}

void WalletStore::requireOpen() const {
  if (!key_) throw Error("The wallet file is not open.");
}

void WalletStore::checkSecret(std::string_view secret) const {
  requireOpen();
  SecretArray<32> candidate;
  computeVerifier(secret, verifierKey_, candidate);
  // sodium_memcmp takes the same time whether or not the bytes differ. A mismatch always reports
  // the wrong-password message.
  if (sodium_memcmp(candidate.data(), verifier_.data(), candidate.size()) != 0) {
    throw Error(kWrongPasswordMessage);
  }
}

WalletStore::Loaded WalletStore::load(const WalletFileImage& image, std::string_view secret) {
  FileKey key = FileKey::derive(secret, image.kdf);
  SecretBytes accounts = key.open(image.accounts, associatedData(image.title, image.kdf, Section::Accounts));
  // Authenticate (and check the layout of) the key data too, so a file that
  // opens is a file whose phrases can be read.
  SecretBytes keyData = key.open(image.keyData, associatedData(image.title, image.kdf, Section::KeyData));
  // The decoded records are thrown away. The call only makes a bad key-data layout fail here
  // rather than at a later openKeyData.
  decodeKeyData(keyData.bytes);
  return Loaded{image, std::move(key), decodeAccounts(accounts.bytes)};
}

void WalletStore::adopt(Loaded loaded, const std::string& filename, std::string_view secret) {
  filename_ = filename;
  image_ = std::move(loaded.image);
  key_.emplace(std::move(loaded.key));
  accounts_ = std::move(loaded.accounts);
  // A new random key on each adopt means a verifier from an earlier open never matches this one.
  randomBytes(verifierKey_.span());
  computeVerifier(secret, verifierKey_, verifier_);
}

void WalletStore::close() {
  key_.reset();
  accounts_.clear();
  image_ = {};
  filename_.clear();
  secureWipe(verifierKey_.data(), verifierKey_.size());
  secureWipe(verifier_.data(), verifier_.size());
}

void WalletStore::create(const std::string& filename, std::string_view secret, const std::string& title) {
  // Checked before anything is written, so an existing wallet is never overwritten; pathOf also
  // rejects a bad name here.
  if (exists(filename)) throw Error("A wallet file already exists.");
  if (title.size() > kMaxTitleBytes) throw Error("Wallet title is too long.");
  std::error_code error;
  std::filesystem::create_directories(dataDir_, error);
  if (error) throw Error("Could not create the wallet folder: " + error.message());

  WalletFileImage image;
  image.title = title;
  image.kdf = freshKdfParams(opsLimit_, memLimit_);
  FileKey key = FileKey::derive(secret, image.kdf);
  SecretBytes keyData = encodeKeyData({});
  image.accounts = key.seal(encodeAccounts({}), associatedData(title, image.kdf, Section::Accounts));
  image.keyData = key.seal(keyData.bytes, associatedData(title, image.kdf, Section::KeyData));
  writeFileAtomically(pathOf(filename), encodeWalletFile(image));
  // Adopting happens only after the write succeeds, so a failed write leaves the store as it was.
  adopt(Loaded{std::move(image), std::move(key), {}}, filename, secret);
}

void WalletStore::open(const std::string& filename, std::string_view secret) {
  auto bytes = readWholeFile(pathOf(filename), kMaxFileBytes);
  if (!bytes) throw Error("There is no wallet file.");
  // Everything is validated before close(), so a wrong password or damaged file leaves the wallet
  // that is currently open untouched.
  Loaded loaded = load(decodeWalletFile(*bytes), secret);
  // Leftover temporaries are cleared only once the file itself has proved readable.
  removeStaleTemporaries(pathOf(filename));
  close();
  adopt(std::move(loaded), filename, secret);
}

std::vector<KeyDataRecord> WalletStore::openKeyData() const {
  SecretBytes plain = key_->open(image_.keyData, associatedData(image_.title, image_.kdf, Section::KeyData));
  return decodeKeyData(plain.bytes);
}

WalletFileImage WalletStore::write(const std::vector<AccountRecord>& accounts,
                                   const SealedSection& keyData) const {
  // The result is built on a copy and returned, not stored; callers assign image_ afterwards, so a
  // throwing write changes nothing in memory.
  WalletFileImage image = image_;
  image.accounts = key_->seal(encodeAccounts(accounts), associatedData(image.title, image.kdf, Section::Accounts));
  image.keyData = keyData;
  writeFileAtomically(pathOf(filename_), encodeWalletFile(image));
  return image;
}

std::string WalletStore::addKeyData(std::string_view secret, const std::string& kind,
                                    const std::string& name, const SecretString& phrase) {
  checkSecret(secret);
  if (kind != "mnemonic") throw Error("Only \"mnemonic\" key data is supported.");
  if (!isValidPhrase(phrase.view())) throw Error("Invalid recovery phrase.");
  AccountKeys keys = accountKeysFor(phrase, 0);
  std::vector<KeyDataRecord> records = openKeyData();
  for (const auto& r : records) {
    // The id comes from the phrase, so the same phrase under another name returns the stored id
    // and writes nothing.
    if (r.id == keys.keyDataId) return r.id;
  }
  records.push_back(KeyDataRecord{keys.keyDataId, kind, name, phrase});
  SecretBytes plain = encodeKeyData(records);
  SealedSection sealed =
      key_->seal(plain.bytes, associatedData(image_.title, image_.kdf, Section::KeyData));
  image_ = write(accounts_, sealed);
  return keys.keyDataId;
}

AccountRecord WalletStore::addAccount(std::string_view secret, const std::string& type,
                                      const std::string& name, const std::string& prvKeyDataId) {
  checkSecret(secret);
  if (type != "bip32") throw Error("Only \"bip32\" accounts are supported.");
  std::vector<KeyDataRecord> records = openKeyData();
  auto found = std::find_if(records.begin(), records.end(),
                            [&](const KeyDataRecord& r) { return r.id == prvKeyDataId; });
  if (found == records.end()) throw Error("Unknown private key data id.");
  AccountKeys keys = accountKeysFor(found->phrase, 0);
  for (const auto& a : accounts_) {
    // An account id already present returns the stored record, and its current name and counters
    // win over the arguments.
    if (a.id == keys.accountId) return a;
  }
  AccountRecord account;
  account.id = keys.accountId;
  account.name = name;
  account.type = type;
  account.prvKeyDataId = prvKeyDataId;
  account.xpub = keys.accountXPub;
  // The new list goes into the file first and replaces accounts_ only after the write succeeds.
  std::vector<AccountRecord> next = accounts_;
  next.push_back(account);
  image_ = write(next, image_.keyData);
  accounts_ = std::move(next);
  return account;
}

const std::vector<AccountRecord>& WalletStore::accounts() const {
  requireOpen();
  return accounts_;
}

const AccountRecord& WalletStore::account(const std::string& accountId) const {
  requireOpen();
  for (const auto& a : accounts_) {
    if (a.id == accountId) return a;
  }
  throw Error("Unknown account.");
}

uint32_t WalletStore::nextAddressIndex(const std::string& accountId, Chain chain) {
  requireOpen();
  std::vector<AccountRecord> next = accounts_;
  auto found = std::find_if(next.begin(), next.end(), [&](const AccountRecord& a) { return a.id == accountId; });
  if (found == next.end()) throw Error("Unknown account.");
  uint32_t& index = chain == Chain::Receive ? found->receiveIndex : found->changeIndex;
  if (index >= kMaxAddressIndex) throw Error("This account has no more addresses.");
  // Pre-increment: a fresh account with receiveIndex 0 issues 1, and the stored counter becomes 1.
  // No password is needed for this change.
  uint32_t issued = ++index;
  image_ = write(next, image_.keyData);
  accounts_ = std::move(next);
  return issued;
}

void WalletStore::changeSecret(std::string_view oldSecret, std::string_view newSecret) {
  checkSecret(oldSecret);
  std::vector<KeyDataRecord> records = openKeyData();
  WalletFileImage image = image_;
  // Fresh parameters (and so a new salt) mean the new key is not derived from the old header.
  image.kdf = freshKdfParams(opsLimit_, memLimit_);
  FileKey key = FileKey::derive(newSecret, image.kdf);
  SecretBytes keyData = encodeKeyData(records);
  image.accounts = key.seal(encodeAccounts(accounts_), associatedData(image.title, image.kdf, Section::Accounts));
  image.keyData = key.seal(keyData.bytes, associatedData(image.title, image.kdf, Section::KeyData));
  writeFileAtomically(pathOf(filename_), encodeWalletFile(image));
  // adopt overwrites filename_ and accounts_, so copies are passed in rather than the members
  // themselves.
  std::string filename = filename_;
  std::vector<AccountRecord> accounts = accounts_;
  adopt(Loaded{std::move(image), std::move(key), std::move(accounts)}, filename, newSecret);
}

std::string WalletStore::exportHex(const std::string& filename, std::string_view secret) {
  auto bytes = readWholeFile(pathOf(filename), kMaxFileBytes);
  if (!bytes) throw Error("There is no wallet file.");
  // For the file already open, the cached verifier stands in for a full key derivation; the
  // on-disk bytes are only checked for layout.
  if (key_ && filename == filename_) {
    checkSecret(secret);
    decodeWalletFile(*bytes);
  } else {
    load(decodeWalletFile(*bytes), secret);
  }
  return toHex(*bytes);
}

void WalletStore::importHex(const std::string& filename, std::string_view secret, std::string_view hex) {
  // Each byte is two hex characters, so longer text cannot decode to an allowed file and is
  // refused before decoding.
  if (hex.size() > 2 * kMaxFileBytes) throw Error(kDamagedFileMessage);
  Bytes bytes;
  try {
    bytes = fromHex(hex);
  } catch (const Error&) {
    throw Error("The wallet data is not hexadecimal text.");
  }
  // Full load of the new bytes (password, both sections, layout) happens before the disk is
  // touched, so a failure keeps the old file.
  load(decodeWalletFile(bytes), secret);
  std::filesystem::path path = pathOf(filename);
  std::error_code error;
  std::filesystem::create_directories(dataDir_, error);
  if (error) throw Error("Could not create the wallet folder: " + error.message());
  writeFileAtomically(path, bytes);
  // The store is closed even if a different file was open, as the header promises.
  close();
}

}  // namespace tavro::sdk::wallet
