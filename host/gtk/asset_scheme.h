// The `tavro` URI scheme: the application origin served from the asset table.
#pragma once

#include <webkit2/webkit2.h>

namespace tavro::host {

inline constexpr char kAppScheme[] = "tavro";

// Registers the scheme on `context` as a secure, CORS-enabled origin whose
// requests for host "app" are answered from the embedded asset table, with
// the content security policy on pages.
void registerAssetScheme(WebKitWebContext* context);

}  // namespace tavro::host
