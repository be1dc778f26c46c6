/*
 * Holds a secret text in a private anonymous mapping of whole pages. It tries to lock those pages
 * in memory and exclude them from core dumps, recording whether each step succeeded. Moves hand
 * the mapping over and leave the source empty, while copies map new pages. release wipes the whole
 * mapping before unlocking and unmapping it, on destruction and before a move assignment takes
 * over.
 */
#include "sdk/locked_text.h"

#include <sodium/utils.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <utility>

namespace tavro::sdk {

LockedText::LockedText(std::string_view text) {
  // Empty text maps nothing; mmap refuses a length of 0.
  if (text.empty()) return;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages: with 4096-byte pages, 10 bytes map 4096 and 4097 bytes map 8192.
  const size_t mapped = (text.size() + page - 1) / page * page;
  void* pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<char*>(pages);
  mapped_ = mapped;
  excludedFromDumps_ = madvise(pages, mapped, MADV_DONTDUMP) == 0;
  locked_ = mlock(pages, mapped) == 0;
  std::memcpy(data_, text.data(), text.size());
  size_ = text.size();
}

LockedText::LockedText(LockedText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      locked_(std::exchange(other.locked_, false)),
      excludedFromDumps_(std::exchange(other.excludedFromDumps_, false)) {}

LockedText& LockedText::operator=(const LockedText& other) {
  if (this != &other) *this = LockedText(other.view());
  return *this;
}

LockedText& LockedText::operator=(LockedText&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
    locked_ = std::exchange(other.locked_, false);
    excludedFromDumps_ = std::exchange(other.excludedFromDumps_, false);
  }
  return *this;
}

LockedText::~LockedText() { release(); }

void LockedText::clear() {
  // Wipes all mapped bytes, not only the first size_, so the whole page is zeroed.
  if (data_ != nullptr) sodium_memzero(data_, mapped_);
  size_ = 0;
}

void LockedText::release() noexcept {
  if (data_ == nullptr) return;
  sodium_memzero(data_, mapped_);
  if (locked_) munlock(data_, mapped_);
  munmap(data_, mapped_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
  locked_ = false;
  excludedFromDumps_ = false;
}

}  // namespace tavro::sdk
