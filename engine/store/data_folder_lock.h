// One program per data folder. Two programs on one folder would each keep
// their own one-send-at-a-time flag and record of lost submissions (a payment
// resent from the second could pay twice), and their whole-file saves would
// overwrite each other.
//
// The lock is an exclusive flock() on the file "lock" inside the folder. The
// system drops it when the holder exits in any way, SIGKILL included, so a
// file left behind never keeps the wallet from starting; the file itself is
// never removed (removing it would let two programs lock two different
// files). Programs the wallet starts (a browser, say) do not inherit it.
#pragma once

#include <filesystem>

#include "engine/support/engine_error.h"

namespace tavro::engine {

// Thrown when another program holds the folder; the message names it.
class DataFolderInUse : public EngineError {
 public:
  explicit DataFolderInUse(const std::filesystem::path& folder);
};

class DataFolderLock {
 public:
  // Locks `folder` (which must exist) without waiting. Throws
  // DataFolderInUse when another holder has it, and EngineError (Storage)
  // when the lock file cannot be opened.
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();  // releases the lock
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace tavro::engine
