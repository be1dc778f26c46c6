// Text held for as long as a wallet is open (its password, its chat key),
// kept in pages of its own that are locked in memory (mlock: never written
// to swap) and left out of core dumps (MADV_DONTDUMP), and wiped before they
// go back to the system. Where the system refuses the lock (a low
// RLIMIT_MEMLOCK, say) the text is still held, only not locked: a wallet
// must open either way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro::sdk {

class LockedText {
 public:
  LockedText() = default;
  LockedText(std::string_view text);  // NOLINT: a secret's text becomes one where it is stored
  LockedText(const char* text) : LockedText(std::string_view(text)) {}
  LockedText(const std::string& text) : LockedText(std::string_view(text)) {}
  LockedText(const LockedText& other) : LockedText(other.view()) {}
  LockedText(LockedText&& other) noexcept;
  LockedText& operator=(const LockedText& other);
  LockedText& operator=(LockedText&& other) noexcept;
  ~LockedText();  // wipes the pages, then returns them

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: read where a text is expected
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Wipes the text where it lies; the pages are kept until destruction.
  void clear();

  // Whether the system locked the pages that hold the text.
  bool isLocked() const { return locked_; }
  // Whether the pages are marked to be left out of core dumps.
  bool isExcludedFromDumps() const { return excludedFromDumps_; }

  bool operator==(std::string_view other) const { return view() == other; }
  // Exact overloads: with the implicit conversions both ways, anything else
  // would be ambiguous among the rewritten comparisons.
  bool operator==(const LockedText& other) const { return view() == other.view(); }
  bool operator==(const std::string& other) const { return view() == other; }
  bool operator==(const char* other) const { return view() == other; }

 private:
  void release() noexcept;

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;  // bytes of whole pages at data_
  bool locked_ = false;
  bool excludedFromDumps_ = false;
};

}  // namespace tavro::sdk
