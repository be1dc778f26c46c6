/*
 * Reads a file whole, and replaces a file whole through a temporary sibling. It uses POSIX
 * descriptors so that each failing step becomes an Error naming the path and the system's reason.
 * removeStaleTemporaries finds the leftovers of writeFileAtomically by their shared name prefix,
 * and Fd closes its descriptor on every exit path.
 */
#include "sdk/wallet/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sodium.h>

#include "sdk/error.h"

namespace tavro::sdk::wallet {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw Error(what + " " + path.string() + ": " + std::strerror(errno));
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failing close is reported.
  bool close() {
    // fd_ is cleared first so the destructor never closes the descriptor a second time, even when
    // this close fails.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

void writeAll(int fd, const Bytes& bytes, const std::filesystem::path& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a zero-byte write counts as a failure so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("Could not write", path);
    done += static_cast<size_t>(n);
  }
}

std::string temporaryPrefixFor(const std::filesystem::path& path) {
  // For a target named wallet the prefix is .wallet.tmp-, and the temporary name adds 16 hex
  // characters to it.
  return "." + path.filename().string() + ".tmp-";
}

std::filesystem::path temporaryPathFor(const std::filesystem::path& path) {
  uint8_t random[8];
  randombytes_buf(random, sizeof random);
  char suffix[17];
  sodium_bin2hex(suffix, sizeof suffix, random, sizeof random);
  return path.parent_path() / (temporaryPrefixFor(path) + suffix);
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::filesystem::path temporary = temporaryPathFor(path);
  {
    // O_EXCL refuses an existing file, and mode 0600 keeps the new file readable only by its
    // owner.
    Fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() < 0) fail("Could not create", temporary);
    // Any failure removes the half-written temporary before the error propagates.
    try {
      writeAll(file.get(), bytes, temporary);
      if (::fsync(file.get()) != 0) fail("Could not flush", temporary);
      if (!file.close()) fail("Could not close", temporary);
    } catch (...) {
      ::unlink(temporary.c_str());
      throw;
    }
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // errno is saved across unlink so the message reports why the rename failed.
    int saved = errno;
    ::unlink(temporary.c_str());
    errno = saved;
    fail("Could not replace", path);
  }
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || ::fsync(dir.get()) != 0) fail("Could not flush folder", folder);
}

void removeStaleTemporaries(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::string prefix = temporaryPrefixFor(path);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // Errors go into error and are ignored; a folder that cannot be listed yields no entries, so
    // nothing is removed.
    if (entry.path().filename().string().starts_with(prefix)) std::filesystem::remove(entry.path(), error);
  }
}

std::optional<Bytes> readWholeFile(const std::filesystem::path& path, size_t maxBytes) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    fail("Could not open", path);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) fail("Could not read", path);
  if (!S_ISREG(info.st_mode)) throw Error("Not a regular file: " + path.string());
  // The size limit is checked against the size fstat reports, before anything is allocated.
  if (static_cast<uint64_t>(info.st_size) > maxBytes) throw Error("Wallet file is too large.");
  Bytes bytes(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("Could not read", path);
    // A file that shrank after fstat ends the loop early, and the buffer is then trimmed to the
    // bytes actually read.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace tavro::sdk::wallet
