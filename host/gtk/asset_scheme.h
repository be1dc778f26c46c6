// The `tavro` URI scheme: the application origin, served from the front-end.
#pragma once

#include <webkit2/webkit2.h>

#include "host/core/asset_server.h"

namespace tavro::host {

inline constexpr char kAppScheme[] = "tavro";

// Registers the scheme on `context` as a secure, CORS-enabled origin whose
// requests for host "app" are answered from `assets` (which must outlive the
// context), with the content security policy on pages.
void registerAssetScheme(WebKitWebContext* context, const AssetLookup& assets);

}  // namespace tavro::host
