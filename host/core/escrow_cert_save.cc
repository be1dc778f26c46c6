/*
 * Checks and saves an escrow certificate as exactly 128 lower-case hex digits. normalizeEscrowCert
 * trims Unicode white space at both ends by decoding UTF-8, lower-cases, then checks length and
 * digits. writeEscrowCertFile writes the text and a line feed to a temporary file beside the
 * target, syncs it and renames it over the target. saveEscrowCert runs the check before calling
 * chooseLocation, so a bad certificate fails before the user is asked where to save.
 */
#include "host/core/escrow_cert_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "sdk/error.h"

namespace tavro::host {
namespace {

constexpr size_t kCertHexLength = 128;

// Code points with the Unicode White_Space property.
bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Length in bytes of the white-space character that starts at `text[i]`
// (UTF-8), or 0 when none does.
size_t whiteSpaceAt(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t lead = byte(i);
  if (lead < 0x80) return isWhiteSpace(lead) ? 1 : 0;
  // The lead byte fixes the sequence length: 0xC0-0xDF gives 2, 0xE0-0xEF gives 3, 0xF0 and above
  // gives 4. A continuation byte (0x80-0xBF) as lead gives 0, which means no match.
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  // Masks off the length-marker bits. For example, lead 0xC2 of U+00A0 keeps 0x02, then the next
  // byte 0xA0 adds its low bits 0x20, giving (0x02<<6)|0x20 = 0xA0.
  char32_t c = lead & (0x3F >> (length - 1));
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  return isWhiteSpace(c) ? length : 0;
}

// Start of the white-space character that ends just before `end`, or `end`.
size_t whiteSpaceBefore(std::string_view text, size_t end) {
  // Tries lengths 1 to 4 and accepts only a white-space sequence that ends exactly at `end`, so a
  // lone continuation byte never counts.
  for (size_t length = 1; length <= 4 && length <= end; ++length) {
    if (whiteSpaceAt(text, end - length) == length) return end - length;
  }
  return end;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

[[noreturn]] void failSave() { throw Error("Could not save escrow.cert."); }

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) failSave();
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

int fsyncRetrying(int fd) {
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

std::string normalizeEscrowCert(std::string_view cert) {
  size_t begin = 0;
  while (begin < cert.size()) {
    size_t length = whiteSpaceAt(cert, begin);
    if (length == 0) break;
    begin += length;
  }
  size_t end = cert.size();
  while (end > begin) {
    size_t start = whiteSpaceBefore(cert, end);
    // Stopping once start falls below begin keeps the two trims from overlapping when the text is
    // all white space.
    if (start == end || start < begin) break;
    end = start;
  }
  std::string normalized(cert.substr(begin, end - begin));
  for (char& c : normalized) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (normalized.size() != kCertHexLength) throw Error("escrow cert is not 128 hex characters");
  for (char c : normalized) {
    if (!isHexDigit(c)) throw Error("escrow cert is not 128 hex characters");
  }
  return normalized;
}

void writeEscrowCertFile(const std::filesystem::path& path, const std::string& normalized) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::string temporary = (folder / ".escrow.cert.XXXXXX").string();
  // mkostemp fills in the X's of `temporary` in place, which is why the string's own buffer is
  // passed.
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) failSave();
  try {
    // mkostemp creates the file for its owner only; this widens it to the usual 0644 before any
    // bytes go in.
    if (::fchmod(fd, 0644) != 0) failSave();
    writeAll(fd, normalized + "\n");
    if (fsyncRetrying(fd) != 0) failSave();
    // fd is cleared before failSave so the catch block does not close it a second time.
    if (::close(fd) != 0) {
      fd = -1;
      failSave();
    }
    fd = -1;
    // Because the temporary file sits in the target's folder, the rename replaces the target in
    // one step: readers see the old file or the new one, never a partial write.
    if (::rename(temporary.c_str(), path.c_str()) != 0) failSave();
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is only durable once the folder itself is synced; the file is
  // already complete either way, so a failure here is not reported.
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsyncRetrying(folderFd);
    ::close(folderFd);
  }
}

bool saveEscrowCert(std::string_view cert,
                    const std::function<std::optional<std::filesystem::path>()>& chooseLocation) {
  const std::string normalized = normalizeEscrowCert(cert);
  const std::optional<std::filesystem::path> location = chooseLocation();
  if (!location) return false;
  writeEscrowCertFile(*location, normalized);
  return true;
}

}  // namespace tavro::host
