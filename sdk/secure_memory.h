// Containers for secrets (private keys, seeds, phrases, derived keys) that
// are wiped when they go out of scope.
#pragma once

#include <sodium/utils.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavro::sdk {

// Overwrites memory with zeros in a way the optimiser cannot elide.
inline void secureWipe(void* data, size_t size) { sodium_memzero(data, size); }

// Wipes the whole buffer, not only the current text: a string that held a
// longer secret before it was shortened still has that secret's tail past
// its size(). Growing to the capacity never reallocates.
inline void secureWipe(std::string& text) {
  text.resize(text.capacity());
  secureWipe(text.data(), text.size());
  text.clear();
}

// A fixed-size byte array that wipes itself on destruction. Copies are
// independent and each wipes its own storage.
template <size_t N>
struct SecretArray {
  std::array<uint8_t, N> bytes{};

  SecretArray() = default;
  SecretArray(const SecretArray&) = default;
  SecretArray& operator=(const SecretArray&) = default;
  ~SecretArray() { secureWipe(bytes.data(), N); }

  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  static constexpr size_t size() { return N; }
  std::span<uint8_t, N> span() { return bytes; }
  std::span<const uint8_t, N> span() const { return bytes; }
};

// A byte buffer of variable length that wipes itself on destruction.
struct SecretBytes {
  std::vector<uint8_t> bytes;

  SecretBytes() = default;
  explicit SecretBytes(size_t size) : bytes(size) {}
  SecretBytes(const SecretBytes&) = default;
  SecretBytes(SecretBytes&&) = default;
  SecretBytes& operator=(const SecretBytes&) = default;
  SecretBytes& operator=(SecretBytes&&) = default;
  ~SecretBytes() { secureWipe(bytes.data(), bytes.size()); }

  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  size_t size() const { return bytes.size(); }
};

// A string that wipes its characters on destruction (recovery phrases,
// passwords held for a moment, seed hex).
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string text) : text_(std::move(text)) {}
  SecretString(const SecretString&) = default;
  SecretString& operator=(const SecretString&) = default;
  ~SecretString() { secureWipe(text_); }

  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tavro::sdk
