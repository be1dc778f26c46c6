#include "host/gtk/app_context.h"

#include <glib.h>

#include "host/core/asset_folder.h"
#include "host/core/asset_server.h"
#include "sdk/error.h"

namespace tavro::host {

std::unique_ptr<AppContext> buildAppContext(const WindowOptions& options) {
  auto context = std::make_unique<AppContext>();
  context->assets = options.assetsDir.empty() ? tableAssets(embeddedAssets()) : folderAssets(options.assetsDir);
  // Fails early, with the reason, when there is no page to show.
  if (!context->assets("/index.html")) throw Error("the front-end has no /index.html");

  engine::EngineRuntimeOptions runtimeOptions;
  runtimeOptions.fallbackNode = options.defaultNode;
  runtimeOptions.devnetWebOrigin = options.devnetWeb;
  context->runtime = std::make_unique<engine::EngineRuntime>(std::move(runtimeOptions));
  context->bridge = std::make_unique<Bridge>(*context->runtime);
  // We keep no wallet data in the web view; its storage sits beside ours.
  context->pageDataDir = std::filesystem::path(g_get_user_data_dir()) / "tavro-wallet" / "webview";
  context->pageCacheDir = std::filesystem::path(g_get_user_cache_dir()) / "tavro-wallet" / "webview";
  context->automation = options.automation;
  if (options.secretClipboardLifetime) context->secretClipboardLifetime = *options.secretClipboardLifetime;
  return context;
}

}  // namespace tavro::host
