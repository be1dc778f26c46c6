// Saving a secret the page made (the recovery phrase's .txt, the encrypted
// wallet backup) in the user's downloads folder, readable by the user alone.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavro::host {

// The page's command: args {"fileName": <text>, "text": <text>}, result the
// name the file was saved under.
inline constexpr std::string_view kDownloadSecretFileCommand = "download_secret_file";

// What the page is told when the file could not be saved.
inline constexpr char kSecretFileSaveFailed[] = "Could not save the file.";

// The phrase file is well under a kilobyte; a backup of many wallets holds
// a few kilobytes each.
inline constexpr size_t kMaxSecretFileBytes = 1024 * 1024;

struct SecretFileRequest {
  std::string fileName;
  std::string text;
};

// Reads a download_secret_file request; throws tavro::Error for a missing or
// mistyped argument, and kSecretFileSaveFailed for a text over the limit.
SecretFileRequest secretFileRequest(const nlohmann::json& args);

// Creates a new file for `suggestedName` in `folder` (see uniqueDownloadPath;
// never an existing file or a link) with mode 0600 whatever the umask, writes
// `text` and syncs it. Returns its path; throws tavro::Error
// kSecretFileSaveFailed on any failure, leaving no partial file behind.
std::filesystem::path writeOwnerOnlyFile(const std::filesystem::path& folder, std::string_view suggestedName,
                                         std::string_view text);

}  // namespace tavro::host
