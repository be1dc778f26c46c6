#include "host/core/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/core/download_path.h"
#include "sdk/error.h"

namespace tavro::host {
namespace {

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

SecretFileRequest secretFileRequest(const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("fileName") || !args["fileName"].is_string() ||
      !args.contains("text") || !args["text"].is_string()) {
    throw Error("missing text arguments \"fileName\" and \"text\"");
  }
  SecretFileRequest request{args["fileName"].get<std::string>(), args["text"].get<std::string>()};
  if (request.text.size() > kMaxSecretFileBytes) throw Error(kSecretFileSaveFailed);
  return request;
}

std::filesystem::path writeOwnerOnlyFile(const std::filesystem::path& folder, std::string_view suggestedName,
                                         std::string_view text) {
  // Another program may take the name between the check and the open: O_EXCL
  // notices, and the next free name is tried.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = uniqueDownloadPath(folder, suggestedName);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) throw Error(kSecretFileSaveFailed);
    // The umask can only take bits away; this makes sure of the rest.
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed) return path;
    ::unlink(path.c_str());
    throw Error(kSecretFileSaveFailed);
  }
  throw Error(kSecretFileSaveFailed);
}

}  // namespace tavro::host
