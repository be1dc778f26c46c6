/*
 * Wraps PCRE2 behind Pattern. The constructor compiles in UTF mode with Unicode properties and
 * then tries JIT. Each search creates its own match data from the compiled code, so a const
 * Pattern holds no per-search state. findAll repeats find from the end of the previous match, and
 * replaceAll splices replacement text between those matches. alternationOf and asWholeWords only
 * build pattern text for the tables.
 */
#include "chat/pattern.h"

// Must be defined before pcre2.h is included to select the 8-bit code-unit functions used with
// UTF-8 subjects.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace tavro::chat {

// Owns the compiled code, so its lifetime ends with the Pattern that holds it.
struct Pattern::Compiled {
  pcre2_code* code = nullptr;
  ~Compiled() { pcre2_code_free(code); }
};

namespace {

struct MatchData {
  // Sized from the pattern's own capture count. A failed creation is reported as an allocation
  // failure.
  explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
    if (!data) throw std::bad_alloc();
  }
  ~MatchData() { pcre2_match_data_free(data); }
  pcre2_match_data* data;
};

}  // namespace

Pattern::Pattern(std::string_view pattern, unsigned flags) : compiled_(std::make_unique<Compiled>()) {
  uint32_t options = PCRE2_UTF | PCRE2_UCP;
  if (flags & kCaseless) options |= PCRE2_CASELESS;
  int error = 0;
  PCRE2_SIZE offset = 0;
  // On failure, `error` receives the PCRE2 error code and `offset` the byte position in the
  // pattern text where compiling stopped.
  compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                                  &offset, nullptr);
  if (!compiled_->code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw std::logic_error("chat pattern does not compile at " + std::to_string(offset) + ": " +
                           reinterpret_cast<const char*>(message));
  }
  // JIT speeds matching up; without it the interpreter gives the same results.
  pcre2_jit_compile(compiled_->code, PCRE2_JIT_COMPLETE);
}

Pattern::~Pattern() = default;
// A defaulted move leaves the source with a null compiled_, so a moved-from Pattern cannot be
// searched.
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

std::optional<PatternMatch> Pattern::find(std::string_view subject, size_t offset) const {
  // An offset equal to the size is still allowed, so a pattern that can match empty text may match
  // at the very end.
  if (offset > subject.size()) return std::nullopt;
  MatchData match(compiled_->code);
  const int rc = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset,
                             0, match.data, nullptr);
  if (rc < 0) return std::nullopt;  // no match, invalid UTF-8 or a resource limit
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.data);
  // ovector[0] and ovector[1] are the byte start and end of the whole match.
  return PatternMatch{ovector[0], ovector[1]};
}

bool Pattern::matches(std::string_view subject) const { return find(subject).has_value(); }

std::vector<PatternMatch> Pattern::findAll(std::string_view subject) const {
  std::vector<PatternMatch> out;
  size_t offset = 0;
  while (auto m = find(subject, offset)) {
    out.push_back(*m);
    if (m->end > m->start) {
      offset = m->end;
    } else {
      // An empty match: step over one whole code point.
      offset = m->end + 1;
      while (offset < subject.size() && (static_cast<unsigned char>(subject[offset]) & 0xc0) == 0x80) ++offset;
    }
  }
  return out;
}

std::string Pattern::replaceAll(std::string_view subject, std::string_view replacement) const {
  std::string out;
  size_t copied = 0;
  for (const PatternMatch& m : findAll(subject)) {
    // Copies the text from the previous match's end up to this match's start. Matches come in
    // order and never overlap, so m.start is never below copied.
    out.append(subject.substr(copied, m.start - copied));
    out.append(replacement);
    copied = m.end;
  }
  out.append(subject.substr(copied));
  return out;
}

std::string alternationOf(const std::vector<std::string>& alternatives) {
  std::string out = "(?:";
  for (size_t i = 0; i < alternatives.size(); ++i) {
    if (i) out += '|';
    // Each alternative gets its own group, so an alternative with its own '|' stays whole: {"a|b",
    // "c"} gives "(?:(?:a|b)|(?:c))".
    out += "(?:" + alternatives[i] + ")";
  }
  return out + ")";
}

std::string asWholeWords(const std::vector<std::string>& alternatives) {
  // The lookarounds reject a match that touches a letter, but allow digits, punctuation or the
  // text's edges beside it.
  return "(?<!\\p{L})" + alternationOf(alternatives) + "(?!\\p{L})";
}

}  // namespace tavro::chat
