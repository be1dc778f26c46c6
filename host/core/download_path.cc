/*
 * Picks a save path for a download: it reduces the suggested name to one component, then adds a
 * number until the path names nothing in the folder.
 */
#include "host/core/download_path.h"

#include <string>

namespace tavro::host {
namespace {

std::string safeFileName(std::string_view suggested) {
  // Both separators count: "..\..\x.txt" and "a/b.txt" keep only "x.txt" and "b.txt". NUL bytes
  // are then dropped.
  size_t slash = suggested.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
  std::erase(name, '\0');
  if (name.find_first_not_of('.') == std::string::npos) return "download";
  return name;
}

}  // namespace

std::filesystem::path uniqueDownloadPath(const std::filesystem::path& folder,
                                         std::string_view suggestedName) {
  const std::string name = safeFileName(suggestedName);
  std::filesystem::path candidate = folder / name;
  std::error_code ignored;
  // symlink_status counts a dangling symbolic link as existing, so the path returned never names a
  // link; a status error reads as absent.
  if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored))) return candidate;

  // "report.tar.txt" → "report.tar (1).txt"; a leading dot is part of the stem.
  size_t dot = name.rfind('.');
  // With no dot, or only a leading one, the whole name is the stem: ".env" becomes ".env (1)".
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  const std::string stem = name.substr(0, dot);
  const std::string extension = name.substr(dot);
  for (unsigned n = 1;; ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored))) {
      return candidate;
    }
  }
}

}  // namespace tavro::host
