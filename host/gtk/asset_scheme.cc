/*
 * Answers the web view's requests on the tavro scheme from the front-end's asset lookup.
 * registerAssetScheme gives WebKit the answer callback, with a pointer to the caller's AssetLookup
 * as its data, and marks the scheme secure and CORS-enabled. answer first checks that the URI lies
 * under kAppOrigin. It then asks serveAssetFrom for the body, content type and optional security
 * policy, and wraps the body in a memory stream backed by GBytes. Any failure finishes the request
 * as a not-found error through fail.
 */
#include "host/gtk/asset_scheme.h"

#include <libsoup/soup.h>

#include <cstring>
#include <exception>
#include <string>

#include "host/core/asset_server.h"
#include "host/core/link_policy.h"

namespace tavro::host {
namespace {

void fail(WebKitURISchemeRequest* request, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void answer(WebKitURISchemeRequest* request, gpointer assets) {
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string appPrefix = std::string(kAppOrigin) + "/";
  // Adding "/" to both sides lets the bare origin match as well as paths under it, while a host
  // that only begins with the origin's text (the origin plus extra letters) is refused.
  if (!(uri + "/").starts_with(appPrefix)) {
    fail(request, "unknown host");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse asset;
  try {
    // An exception from the lookup ends up as an error finish, so the request is finished on every
    // path.
    asset = serveAssetFrom(*static_cast<const AssetLookup*>(assets), path ? path : "");
  } catch (const std::exception& error) {
    fail(request, error.what());
    return;
  }
  // The size is read before the move, because the moved-from string may be empty.
  const gsize size = asset.body.size();
  // The body lives on the heap so its bytes stay valid for as long as GLib holds the GBytes; the
  // free function deletes the string when the last reference drops.
  auto* body = new std::string(std::move(asset.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), size,
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream keeps its own reference to the bytes, so dropping this one does not free them.
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset.contentType.c_str());
  if (asset.contentSecurityPolicy) {
    soup_message_headers_append(headers, "Content-Security-Policy", asset.contentSecurityPolicy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context, const AssetLookup& assets) {
  // WebKit keeps only the raw pointer and is given no destroy function, so the AssetLookup must
  // outlive the context and is never freed here.
  webkit_web_context_register_uri_scheme(context, kAppScheme, answer, const_cast<AssetLookup*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace tavro::host
