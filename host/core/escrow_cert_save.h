// The native command `save_escrow_cert`: writes a miner's escrow delegation
// certificate where the user chooses.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::host {

// Trims Unicode white space from both ends and lower-cases A-F. Throws
// tavro::Error "escrow cert is not 128 hex characters" unless exactly 128 hex
// digits remain.
std::string normalizeEscrowCert(std::string_view cert);

// Writes `normalized` and one line feed to `path`, replacing any existing file
// atomically (temporary file in the same folder, fsync, rename) and retrying
// interrupted writes. Throws tavro::Error "Could not save escrow.cert." on any
// failure; the system's reason is not passed on.
void writeEscrowCertFile(const std::filesystem::path& path, const std::string& normalized);

// Normalises `cert` (failing before any dialog), asks `chooseLocation` where to
// save it, and writes it there. Returns false when the user cancelled
// (`chooseLocation` gave nullopt), true once the file is written.
bool saveEscrowCert(std::string_view cert,
                    const std::function<std::optional<std::filesystem::path>()>& chooseLocation);

}  // namespace tavro::host
