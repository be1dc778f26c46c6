// The node RPC's binary encoding: little-endian fixed-width integers, bool as
// one byte 0/1, strings and byte strings as a u32 length then the bytes,
// vectors as a u32 count then the items, options as a u8 tag 0/1 then the
// value, enums as a u8 tag.
//
// Reader is written for hostile input: every length or count is checked
// against the bytes that remain before anything is allocated, and any
// violation throws tavro::Error. The hot paths are inline so decoding large
// answers stays cheap.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.h"
#include "sdk/types.h"

namespace tavro::sdk::rpc {

class Writer {
 public:
  void u8(uint8_t v) { out_.push_back(v); }
  void u16(uint16_t v) { little(v); }
  void u32(uint32_t v) { little(v); }
  void u64(uint64_t v) { little(v); }
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    little(bits);
  }
  void boolean(bool v) { u8(v ? 1 : 0); }
  void raw(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void hash(const Hash32& h) { raw(h); }
  // u32 length, then the bytes. Throws when longer than a u32 can count.
  void bytes(std::span<const uint8_t> bytes) {
    u32(checkedLength(bytes.size()));
    raw(bytes);
  }
  void string(std::string_view text) {
    bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  // u32 count, then each item written by `item(writer, value)`.
  template <class T, class ItemWriter>
  void vector(const std::vector<T>& items, ItemWriter item) {
    u32(checkedLength(items.size()));
    for (const T& value : items) item(*this, value);
  }
  template <class T, class ItemWriter>
  void optional(const std::optional<T>& value, ItemWriter item) {
    boolean(value.has_value());
    if (value) item(*this, *value);
  }

  void reserve(size_t bytes) { out_.reserve(bytes); }
  size_t size() const { return out_.size(); }
  Bytes take() { return std::move(out_); }

 private:
  template <class T>
  void little(T v) {
    for (size_t i = 0; i < sizeof(T); ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  static uint32_t checkedLength(size_t n) {
    if (n > UINT32_MAX) throw Error("RPC message too large to encode");
    return static_cast<uint32_t>(n);
  }

  Bytes out_;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}

  uint8_t u8() { return take(1)[0]; }
  uint16_t u16() { return little<uint16_t>(); }
  uint32_t u32() { return little<uint32_t>(); }
  uint64_t u64() { return little<uint64_t>(); }
  double f64() {
    uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  bool boolean() {
    uint8_t v = u8();
    if (v > 1) fail("bool is neither 0 nor 1");
    return v == 1;
  }
  Hash32 hash() {
    Hash32 h;
    std::memcpy(h.data(), take(h.size()).data(), h.size());
    return h;
  }
  // The next `n` bytes, without copying.
  std::span<const uint8_t> raw(size_t n) { return take(n); }
  // A u32-length byte string, without copying.
  std::span<const uint8_t> byteView() { return take(u32()); }
  Bytes bytes() {
    auto view = byteView();
    return Bytes(view.begin(), view.end());
  }
  std::string string() {
    auto view = byteView();
    return std::string(reinterpret_cast<const char*>(view.data()), view.size());
  }
  // A u32 count of items that take at least `minItemBytes` each; a count the
  // remaining bytes cannot hold is refused before the caller allocates.
  size_t count(size_t minItemBytes) {
    uint32_t n = u32();
    if (minItemBytes > 0 && n > remaining() / minItemBytes) fail("count exceeds the remaining data");
    return n;
  }
  // A u32 count, then each item read by `item(reader)`. Space is reserved up
  // front only as far as it stays within the size of the remaining input, so
  // a hostile count of small items cannot make the reader allocate many
  // times the message size before the items prove to be there.
  template <class T, class ItemReader>
  std::vector<T> vector(size_t minItemBytes, ItemReader item) {
    size_t n = count(minItemBytes);
    std::vector<T> items;
    items.reserve(std::min(n, remaining() / sizeof(T) + 1));
    for (size_t i = 0; i < n; ++i) items.push_back(item(*this));
    return items;
  }
  template <class T, class ItemReader>
  std::optional<T> optional(ItemReader item) {
    if (!boolean()) return std::nullopt;
    return item(*this);
  }

  size_t remaining() const { return data_.size() - pos_; }
  // Trailing bytes are an error: every message is read whole.
  void expectEnd() const {
    if (pos_ != data_.size()) fail("unexpected trailing bytes");
  }
  [[noreturn]] static void fail(std::string_view what) {
    throw Error("malformed RPC data: " + std::string(what));
  }

 private:
  std::span<const uint8_t> take(size_t n) {
    if (n > remaining()) fail("truncated");
    auto view = data_.subspan(pos_, n);
    pos_ += n;
    return view;
  }
  template <class T>
  T little() {
    auto b = take(sizeof(T));
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(b[i]) << (8 * i));
    return v;
  }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

}  // namespace tavro::sdk::rpc
