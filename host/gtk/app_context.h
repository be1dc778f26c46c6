// Everything the window needs, built once before the window opens.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/engine_runtime.h"
#include "host/core/asset_server.h"
#include "host/core/bridge.h"
#include "host/core/secret_copy.h"
#include "host/gtk/command_line.h"

namespace tavro::host {

struct AppContext {
  AssetLookup assets;  // the embedded front-end, or --assets-dir
  std::unique_ptr<engine::EngineRuntime> runtime;  // outlives the bridge
  std::unique_ptr<Bridge> bridge;
  std::filesystem::path pageDataDir;   // the web view's own storage
  std::filesystem::path pageCacheDir;
  bool automation = false;  // a WebDriver session may drive the window
  std::chrono::milliseconds secretClipboardLifetime = kSecretClipboardLifetime;
};

// Checks that the front-end holds the page, starts the engine in the user's
// data folder and builds the bridge. Throws on failure.
std::unique_ptr<AppContext> buildAppContext(const WindowOptions& options);

}  // namespace tavro::host
