/*
 * Seals an inference request to a set of escrow keys, and opens sealed requests and responses
 * again. A 32-byte root key, such as one from deriveRequestRootKey, is wrapped once per recipient
 * under a key agreed between a fresh ephemeral key and that recipient. The prompt is encrypted
 * under a key derived from the root key. openSealedRequest finds the holder's entry, unwraps the
 * root key and decrypts the prompt. Responses use a key derived from the root key and the
 * responder's key.
 */
#include "inference/sealed_envelope.h"

#include <secp256k1.h>

#include <algorithm>

#include "inference/hex_text.h"
#include "inference/prompt_compression.h"
#include "inference/recipients.h"
#include "inference/request_payload.h"
#include "inference/sealed_budget.h"
#include "inference/utf8_text.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/random.h"
#include "sdk/secp_context.h"

namespace tavro::inference {
namespace {

using Nonce = std::array<uint8_t, kAeadNonceLength>;
using CompressedPoint = std::array<uint8_t, 33>;

// Offsets inside the envelope after the request head, matching the order sealInferenceRequest
// writes: magic and version byte, the 33-byte ephemeral point, the nonce, then the recipient
// count.
constexpr size_t kEphemeralKeyOffset = 5;
constexpr size_t kNonceOffset = kEphemeralKeyOffset + 33;
constexpr size_t kCountOffset = kNonceOffset + kAeadNonceLength;

std::span<const uint8_t> ascii(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

sdk::Bytes concat(std::initializer_list<std::span<const uint8_t>> parts) {
  sdk::Bytes out;
  for (std::span<const uint8_t> part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Every function that takes a root key goes through here, so a wrong length throws before any key
// is derived.
std::span<const uint8_t, 32> rootKeySpan(std::span<const uint8_t> rootKey) {
  if (rootKey.size() != 32) throw Error("root key must be 32 bytes");
  return rootKey.first<32>();
}

struct EphemeralKey {
  sdk::SecretArray<32> secret;
  CompressedPoint publicKey{};
};

EphemeralKey freshEphemeralKey() {
  EphemeralKey key;
  // Random bytes are redrawn until libsecp256k1 accepts them as a secret key, which rules out zero
  // and values at or above the curve order.
  do {
    sdk::randomBytes(key.secret.span());
  } while (secp256k1_ec_seckey_verify(sdk::secpContext(), key.secret.data()) != 1);
  secp256k1_pubkey point;
  if (secp256k1_ec_pubkey_create(sdk::secpContext(), &point, key.secret.data()) != 1) {
    throw Error("could not create an ephemeral key");
  }
  size_t length = key.publicKey.size();
  // The compressed form is 33 bytes, a parity prefix then the x coordinate, which exactly fills
  // publicKey.
  secp256k1_ec_pubkey_serialize(sdk::secpContext(), key.publicKey.data(), &length, &point, SECP256K1_EC_COMPRESSED);
  return key;
}

EnvelopeKey wrapKey(const EnvelopeKey& shared, std::span<const uint8_t, 33> ephemeral,
                    std::span<const uint8_t, 32> recipient) {
  // The info bytes tie the wrapping key to this ephemeral point and this recipient, so unwrapping
  // with either one changed yields a different key.
  return deriveEnvelopeKey(ascii(kRequestSalt), shared.span(), concat({ascii("kek"), ephemeral, recipient}));
}

EnvelopeKey responseKey(std::span<const uint8_t, 32> rootKey, std::span<const uint8_t> responder) {
  // Each responder key yields its own response key from the same root key.
  return deriveEnvelopeKey(ascii(kRequestSalt), rootKey, concat({ascii("response"), responder}));
}

bool hasMagic(std::span<const uint8_t> bytes) {
  return bytes.size() >= kEnvelopeMagic.size() &&
         std::equal(kEnvelopeMagic.begin(), kEnvelopeMagic.end(), bytes.begin());
}

// The secret whose public point has the escrow key as x and even y: key
// agreement treats every escrow key as the even-y point of its x.
sdk::SecretArray<32> evenYSecret(const sdk::PrivateKey& key) {
  sdk::SecretArray<32> secret;
  secret.bytes = key.secret();
  // A 0x03 prefix marks an odd y. Negating the secret gives the point with the same x and even y,
  // which is the point the sealer's x-only key agreement used.
  const bool oddY = key.publicKey()[0] == 0x03;
  if (oddY && secp256k1_ec_seckey_negate(sdk::secpContext(), secret.data()) != 1) {
    throw Error("invalid escrow private key");
  }
  return secret;
}

}  // namespace

RootKey deriveRequestRootKey(std::string_view privateKeyHex, std::span<const uint8_t> seed) {
  sdk::SecretBytes privateKey;
  privateKey.bytes = decodeHexOrThrow(privateKeyHex);
  if (privateKey.size() != 32) throw Error("private key must be 32 bytes");
  // The same private key and seed always give the same root key, so it can be derived again when a
  // response arrives.
  return deriveEnvelopeKey(ascii(kRootSalt), privateKey.bytes, concat({ascii("root"), seed}));
}

sdk::Bytes encodeSealedHeader(std::string_view modelIdHex, int64_t maxTokens, uint64_t inferenceRewardTavi,
                              uint64_t priorityFeeTavi) {
  const sdk::Bytes modelId = decodeHexOrThrow(modelIdHex);
  if (modelId.size() != 32) throw Error("model id must be 32 bytes");
  // The sign is checked before the cast, as in encodeInferencePayload.
  if (maxTokens < 0 || static_cast<uint64_t>(maxTokens) > kMaxTokensLimit) throw Error("max_tokens out of u32 range");
  if (inferenceRewardTavi > kMaxSealedAmount) throw Error("inference reward is not a valid u64");
  if (priorityFeeTavi > kMaxSealedAmount) throw Error("priority fee is not a valid u64");
  sdk::Bytes header;
  header.reserve(kRequestHeaderLength);
  appendRequestHeader(header, std::span<const uint8_t, 32>(modelId.data(), 32), static_cast<uint32_t>(maxTokens),
                      inferenceRewardTavi, priorityFeeTavi);
  return header;
}

std::string sealInferenceRequest(const SealParams& params) {
  const std::vector<EscrowKey> recipients = decodeEscrowKeys(params.recipientsHex);
  // Keys are de-duplicated first, so a repeated key counts once toward both limits.
  if (recipients.empty()) throw Error("no recipients: no miner of this tier is eligible right now");
  if (recipients.size() > MAX_SEALED_RECIPIENTS) {
    throw Error("too many recipients: " + std::to_string(recipients.size()));
  }
  const std::span<const uint8_t, 32> rootKey = rootKeySpan(params.rootKey);
  // The prompt limit uses the 65,536-byte ceiling, not a budget based on the inputs spent.
  const size_t maxPrompt = maxSealedPromptBytes(recipients.size());
  if (params.prompt.size() > maxPrompt) {
    throw Error("prompt of " + std::to_string(params.prompt.size()) + " bytes does not fit (maximum " +
                std::to_string(maxPrompt) + " for " + std::to_string(recipients.size()) + " recipients)");
  }
  const sdk::Bytes header =
      encodeSealedHeader(params.modelIdHex, params.maxTokens, params.inferenceRewardTavi, params.priorityFeeTavi);

  // One nonce serves every recipient wrap and the prompt, each under a different key, and openers
  // read it back from the envelope.
  const Nonce nonce = sdk::randomArray<kAeadNonceLength>();
  const EphemeralKey ephemeral = freshEphemeralKey();

  // The count fits in one byte because it was checked to be at most 128.
  sdk::Bytes envelope = concat({kEnvelopeMagic, std::array<uint8_t, 1>{kEnvelopeVersion}, ephemeral.publicKey, nonce,
                                std::array<uint8_t, 1>{static_cast<uint8_t>(recipients.size())}});
  envelope.reserve(kEnvelopeHeadLength + kRecipientEntryLength * recipients.size());
  for (const EscrowKey& recipient : recipients) {
    const EnvelopeKey shared = ecdhWithXOnly(ephemeral.secret.span(), recipient);
    const EnvelopeKey kek = wrapKey(shared, ephemeral.publicKey, recipient);
    // The request head is the associated data of each wrap, so a changed head makes every unwrap
    // fail. The wrapped plaintext is the root key.
    const sdk::Bytes wrapped = aeadSeal(kek.span(), nonce, header, rootKey);
    envelope.insert(envelope.end(), recipient.begin(), recipient.end());
    envelope.insert(envelope.end(), wrapped.begin(), wrapped.end());
  }

  const EnvelopeKey promptKey = deriveEnvelopeKey(ascii(kRequestSalt), rootKey, ascii("prompt"));
  // Head and complete envelope are the associated data of the prompt, which ties recipients and
  // ephemeral key to the ciphertext. The prompt is sealed as given, and expandPrompt inflates it
  // on opening only if it starts with the compression marker.
  const sdk::Bytes ciphertext = aeadSeal(promptKey.span(), nonce, concat({header, envelope}), ascii(params.prompt));
  // The output is head, then envelope, then prompt ciphertext, which is the layout
  // openSealedRequest splits.
  return sdk::toHex(concat({header, envelope, ciphertext}));
}

std::string openSealedResponse(std::span<const uint8_t> rootKey, std::string_view requestIdHex,
                               std::string_view responderPubkeyHex, std::span<const uint8_t> body) {
  // The body is magic, version, nonce, then ciphertext, as sealInferenceResponse writes it, and
  // anything shorter than that head plus a tag is refused.
  if (body.size() < kResponseHeadLength + kAeadTagLength || !hasMagic(body)) {
    throw Error("not a private-inference envelope");
  }
  if (body[kEnvelopeMagic.size()] != kEnvelopeVersion) throw Error("unsupported envelope version");
  const sdk::Bytes responder = decodeHexOrThrow(responderPubkeyHex);
  const sdk::Bytes requestId = decodeHexOrThrow(requestIdHex);
  const std::span<const uint8_t, kAeadNonceLength> nonce = body.subspan<kEnvelopeMagic.size() + 1, kAeadNonceLength>();

  const EnvelopeKey key = responseKey(rootKeySpan(rootKey), responder);
  const std::optional<sdk::SecretBytes> answer =
      aeadOpen(key.span(), nonce, concat({requestId, responder}), body.subspan(kResponseHeadLength));
  if (!answer) throw Error("The response could not be decrypted.");
  return utf8WithReplacement(answer->bytes);
}

OpenedRequest openSealedRequest(std::span<const uint8_t> payload, const sdk::PrivateKey& escrowKey) {
  constexpr size_t kMinimum = kRequestHeaderLength + kEnvelopeHeadLength + kAeadTagLength;
  if (payload.size() < kMinimum) throw Error("not a private-inference envelope");
  const std::span<const uint8_t> header = payload.first(kRequestHeaderLength);
  const std::span<const uint8_t> afterHeader = payload.subspan(kRequestHeaderLength);
  if (!hasMagic(afterHeader)) throw Error("not a private-inference envelope");
  if (afterHeader[kEnvelopeMagic.size()] != kEnvelopeVersion) throw Error("unsupported envelope version");
  const size_t count = afterHeader[kCountOffset];
  const size_t envelopeLength = kEnvelopeHeadLength + kRecipientEntryLength * count;
  // Count must be from 1 to 128, and the payload must hold every entry plus at least a tag after
  // them.
  if (count == 0 || count > MAX_SEALED_RECIPIENTS || afterHeader.size() < envelopeLength + kAeadTagLength) {
    throw Error("not a private-inference envelope");
  }
  const std::span<const uint8_t> envelope = afterHeader.first(envelopeLength);
  const std::span<const uint8_t, 33> ephemeral = envelope.subspan<kEphemeralKeyOffset, 33>();
  const std::span<const uint8_t, kAeadNonceLength> nonce = envelope.subspan<kNonceOffset, kAeadNonceLength>();

  const sdk::XOnlyPublicKey& self = escrowKey.xOnlyPublicKey();
  std::optional<std::span<const uint8_t>> entry;
  // Every entry is compared with the holder's x-only key. The loop does not stop early, so a key
  // listed twice resolves to its last entry.
  for (size_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> candidate =
        envelope.subspan(kEnvelopeHeadLength + kRecipientEntryLength * i, kRecipientEntryLength);
    if (std::equal(self.begin(), self.end(), candidate.begin())) entry = candidate;
  }
  if (!entry) throw Error("not a recipient of this request");

  const sdk::SecretArray<32> secret = evenYSecret(escrowKey);
  // The sealer used the x-only key taken as even y, so the even-y secret against the ephemeral
  // point reaches the same shared key.
  const EnvelopeKey shared = ecdhWithCompressed(secret.span(), ephemeral);
  const EnvelopeKey kek = wrapKey(shared, ephemeral, self);
  // The wrapped root key starts after the entry's 32 key bytes, and a result of any length other
  // than 32 is refused.
  const std::optional<sdk::SecretBytes> root = aeadOpen(kek.span(), nonce, header, entry->subspan(32));
  if (!root || root->size() != 32) throw Error("The request could not be decrypted.");

  OpenedRequest opened;
  std::copy(root->bytes.begin(), root->bytes.end(), opened.rootKey.data());
  const EnvelopeKey promptKey = deriveEnvelopeKey(ascii(kRequestSalt), opened.rootKey.span(), ascii("prompt"));
  // The associated data is the payload up to the end of the envelope, the same head and envelope
  // bytes the sealer used. The ciphertext is everything after the envelope.
  const std::optional<sdk::SecretBytes> prompt =
      aeadOpen(promptKey.span(), nonce, payload.first(kRequestHeaderLength + envelopeLength),
               afterHeader.subspan(envelopeLength));
  if (!prompt) throw Error("The request could not be decrypted.");
  // Plain prompts come back as a copy, and marked ones are inflated within the size limit.
  opened.prompt = expandPrompt(prompt->bytes);

  std::copy(header.begin(), header.begin() + 32, opened.modelId.begin());
  const auto readLittleEndian = [&](size_t offset, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(header[offset + i]) << (8 * i);
    return value;
  };
  // Head fields: max tokens at byte 32 (4 bytes), then inference reward at 36 and priority fee at
  // 44 (8 bytes each), ending at byte 52.
  opened.maxTokens = static_cast<uint32_t>(readLittleEndian(32, 4));
  opened.inferenceRewardTavi = readLittleEndian(36, 8);
  opened.priorityFeeTavi = readLittleEndian(44, 8);
  return opened;
}

sdk::Bytes sealInferenceResponse(std::span<const uint8_t> rootKey, std::string_view requestIdHex,
                                 std::string_view responderPubkeyHex, std::string_view answer) {
  const std::span<const uint8_t, 32> root = rootKeySpan(rootKey);
  const sdk::Bytes requestId = decodeHexOrThrow(requestIdHex);
  const sdk::Bytes responder = decodeHexOrThrow(responderPubkeyHex);
  // Each response draws a fresh nonce, carried unencrypted after magic and version.
  const Nonce nonce = sdk::randomArray<kAeadNonceLength>();
  const EnvelopeKey key = responseKey(root, responder);
  const sdk::Bytes ciphertext = aeadSeal(key.span(), nonce, concat({requestId, responder}), ascii(answer));
  // This is the layout openSealedResponse reads back: magic, version, nonce, ciphertext.
  return concat({kEnvelopeMagic, std::array<uint8_t, 1>{kEnvelopeVersion}, nonce, ciphertext});
}

}  // namespace tavro::inference
