#include "host/gtk/app_context.h"

#include <glib.h>

#include "host/core/asset_server.h"

namespace tavro::host {

std::unique_ptr<AppContext> buildAppContext(const WindowOptions& options) {
  // Fails early, with the reason, when the build embedded no page.
  serveAsset(embeddedAssets(), "/index.html");

  auto context = std::make_unique<AppContext>();
  engine::EngineRuntimeOptions runtimeOptions;
  runtimeOptions.fallbackNode = options.defaultNode;
  context->runtime = std::make_unique<engine::EngineRuntime>(std::move(runtimeOptions));
  context->bridge = std::make_unique<Bridge>(*context->runtime);
  // We keep no wallet data in the web view; its storage sits beside ours.
  context->pageDataDir = std::filesystem::path(g_get_user_data_dir()) / "tavro-wallet" / "webview";
  context->pageCacheDir = std::filesystem::path(g_get_user_cache_dir()) / "tavro-wallet" / "webview";
  return context;
}

}  // namespace tavro::host
