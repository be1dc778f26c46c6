// Whole-file reads and crash-safe whole-file replacement.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "sdk/types.h"

namespace tavro::sdk::wallet {

// Replaces `path` with `bytes` so that a crash at any moment leaves either the
// old or the new content: a temporary file in the same folder is written and
// fsynced, renamed over `path`, and the folder is fsynced. Throws Error.
void writeFileAtomically(const std::filesystem::path& path, const Bytes& bytes);

// Removes temporary files that a writer killed mid-write left beside `path`.
// Call only while no other writer of `path` runs.
void removeStaleTemporaries(const std::filesystem::path& path);

// The file's bytes, or nullopt when it does not exist. Throws Error when it
// cannot be read or is larger than `maxBytes`.
std::optional<Bytes> readWholeFile(const std::filesystem::path& path, size_t maxBytes);

}  // namespace tavro::sdk::wallet
