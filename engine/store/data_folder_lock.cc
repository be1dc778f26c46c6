/*
 * Takes an exclusive flock on the folder's lock file when constructed and keeps the descriptor
 * open until destruction, when closing it releases the lock.
 */
#include "engine/store/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavro::engine {

DataFolderInUse::DataFolderInUse(const std::filesystem::path& folder)
    : EngineError(ErrorKind::Busy, "The wallet's data folder " + folder.string() +
                                       " is in use by another Tavro Wallet program. Close that one first.") {}

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "lock";
  do {
    // O_NOFOLLOW refuses a symbolic link named lock, and O_CLOEXEC keeps the descriptor out of
    // child programs; EINTR retries the open.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    throw EngineError(ErrorKind::Storage,
                      "Could not open the lock file in " + folder.string() + ": " + std::strerror(errno));
  }
  int status;
  do {
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for it.
    status = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    // errno is saved first because close may overwrite it.
    const int error = errno;
    ::close(fd_);
    if (error == EWOULDBLOCK) throw DataFolderInUse(folder);
    throw EngineError(ErrorKind::Storage, "Could not lock the data folder " + folder.string() + ": " + std::strerror(error));
  }
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }

}  // namespace tavro::engine
