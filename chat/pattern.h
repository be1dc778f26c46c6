// Regular expressions of the chat's pattern tables (PCRE2 in UTF mode with
// Unicode properties: \p{L} is any letter, case folding covers every
// script). A Pattern is compiled once (JIT when available) and is safe to
// use from several threads. Subjects must be UTF-8; a subject that is not
// valid UTF-8 never matches.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::chat {

struct PatternMatch {
  size_t start = 0;  // byte offsets into the subject
  size_t end = 0;
};

class Pattern {
 public:
  enum Flags : unsigned { kCaseSensitive = 0, kCaseless = 1 };

  // Throws std::logic_error when `pattern` does not compile: the tables are
  // part of the program, so that is a defect, not a user error.
  explicit Pattern(std::string_view pattern, unsigned flags = kCaseless);
  ~Pattern();
  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;

  bool matches(std::string_view subject) const;
  // The first match starting at or after byte `offset`.
  std::optional<PatternMatch> find(std::string_view subject, size_t offset = 0) const;
  // Every non-overlapping match, left to right.
  std::vector<PatternMatch> findAll(std::string_view subject) const;
  // `subject` with every match replaced by `replacement` (taken literally).
  std::string replaceAll(std::string_view subject, std::string_view replacement) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

// "(?:a|b|…)" of the given alternatives.
std::string alternationOf(const std::vector<std::string>& alternatives);

// The alternatives standing as words: no letter just before or after.
std::string asWholeWords(const std::vector<std::string>& alternatives);

}  // namespace tavro::chat
