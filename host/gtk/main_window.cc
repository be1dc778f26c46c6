/*
 * Builds and runs the wallet's one window: a WebKit view in a sandboxed web context that loads the
 * application page. The constructor registers host commands on the bridge and routes the view's
 * navigation, downloads, context menu and automation through static callbacks. Page messages
 * arrive through the "tavro" script handler and go to the bridge, and each answer returns on the
 * main thread. State pushes are kept in the shared Page and replayed once the page sends its first
 * message. Callbacks that may outlive the window reach Page only through weak pointers.
 */
#include "host/gtk/main_window.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <utility>

#include "host/core/asset_server.h"
#include "host/core/download_path.h"
#include "host/core/link_policy.h"
#include "host/core/permissions.h"
#include "host/core/secret_copy.h"
#include "host/core/secret_file.h"
#include "host/gtk/app_config.h"
#include "host/gtk/asset_scheme.h"
#include "host/gtk/escrow_cert_command.h"
#include "host/gtk/main_thread.h"
#include "sdk/error.h"
#include "sdk/secure_memory.h"

namespace tavro::host {
namespace {

void setWindowIcon(GtkWindow* window) {
  try {
    const AssetResponse icon = serveAsset(embeddedAssets(), "/tavro-mark.png");
    // Anything served under a different key is not the icon, and the window then goes without one.
    if (icon.key != "/tavro-mark.png") return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // Both write and close must succeed, since the loader finishes the image only on close; the
    // pixbuf belongs to the loader and is not unreffed separately.
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon.body.data()), icon.body.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      gtk_window_set_icon(window, gdk_pixbuf_loader_get_pixbuf(loader));
    }
    g_object_unref(loader);
  } catch (const std::exception&) {
    // A window without its icon is still the wallet.
  }
}

WebKitWebContext* makeWebContext(const AppContext& context) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", context.pageDataDir.c_str(), "base-cache-directory",
      context.pageCacheDir.c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  // The web context keeps its own reference to the data manager, so this one is dropped at once.
  g_object_unref(data);
  // The page renders answers from remote miners: its process gets no view
  // of the user's files (bubblewrap) and talks to the bus only through a
  // filtering proxy (xdg-dbus-proxy).
  webkit_web_context_set_sandbox_enabled(web, TRUE);
  registerAssetScheme(web, context.assets);
  // Automation is allowed only when the application context asks for it; otherwise WebDriver
  // sessions cannot attach.
  if (context.automation) webkit_web_context_set_automation_allowed(web, TRUE);
  return web;
}

// The user's downloads folder, made if missing.
std::filesystem::path downloadsFolder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // When no XDG download directory is configured, ~/Downloads is used instead.
  std::filesystem::path folder =
      downloads ? std::filesystem::path(downloads) : std::filesystem::path(g_get_home_dir()) / "Downloads";
  // Failure to create the folder is ignored here and surfaces as a failed write into it.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

// The page's download_secret_file command: the file is made by the host,
// owner-only, never by the web engine's download.
Bridge::HostCommand makeDownloadSecretFileCommand() {
  return [](nlohmann::json args, std::function<void(nlohmann::json)> resolve,
            std::function<void(std::string)> reject) {
    try {
      // secretFileRequest throws Error on bad arguments, which goes back to the page through
      // reject.
      SecretFileRequest request = secretFileRequest(args);
      const std::filesystem::path saved = writeOwnerOnlyFile(downloadsFolder(), request.fileName, request.text);
      sdk::secureWipe(request.text);
      resolve(saved.filename().string());
    } catch (const Error& error) {
      reject(error.what());
    } catch (const std::exception&) {
      // Exceptions other than Error answer with the fixed kSecretFileSaveFailed message rather
      // than their own text.
      reject(kSecretFileSaveFailed);
    }
  };
}

// Turns off what the page never uses, so a hostile answer cannot reach it.
void restrictPageFeatures(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_mediasource(settings, FALSE);
  webkit_settings_set_enable_encrypted_media(settings, FALSE);
  webkit_settings_set_enable_media_capabilities(settings, FALSE);
  webkit_settings_set_enable_webrtc(settings, FALSE);
  webkit_settings_set_enable_fullscreen(settings, FALSE);
  webkit_settings_set_enable_html5_local_storage(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
}

// The page's menu keeps editing (cut, copy, paste) but loses every way to
// open or save a link's target behind the page's back.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*, gpointer) {
  // The loop walks a copy of the item list because webkit_context_menu_remove changes the menu's
  // own list; only the copied nodes are freed afterwards.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* node = items; node != nullptr; node = node->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(node->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
        webkit_context_menu_remove(menu, item);
        break;
      default:
        break;
    }
  }
  g_list_free(items);
  // FALSE lets WebKit show the pruned menu; TRUE would suppress it entirely.
  return FALSE;  // show what is left
}

}  // namespace

MainWindow::MainWindow(GtkApplication* app, AppContext& context) : context_(context) {
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window_, kWindowTitle);
  gtk_window_set_default_size(window_, kWindowWidth, kWindowHeight);
  GdkGeometry hints{};
  hints.min_width = kWindowMinWidth;
  hints.min_height = kWindowMinHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  setWindowIcon(window_);

  // The web context must exist before the view, which takes it as a construct-only property.
  webContext_ = makeWebContext(context);
  // The handler is connected with `this` as data so the destructor can disconnect it by data.
  g_signal_connect(webContext_, "download-started", G_CALLBACK(onDownloadStarted), this);
  if (context.automation) g_signal_connect(webContext_, "automation-started", G_CALLBACK(onAutomationStarted), this);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The page posts to the "tavro" handler and gets a promise back; the detailed signal below
  // catches only that handler's messages.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tavro", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tavro", G_CALLBACK(onScriptMessage), this);

  // g_object_new is needed because web-context, user-content-manager and
  // is-controlled-by-automation can be set only at construction.
  page_->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_,
                                             "user-content-manager", content, "is-controlled-by-automation",
                                             context.automation ? TRUE : FALSE, nullptr));
  // The view holds its own reference to the content manager.
  g_object_unref(content);
  restrictPageFeatures(page_->view);
  g_signal_connect(page_->view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
  g_signal_connect(page_->view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(page_->view, "load-changed", G_CALLBACK(onLoadChanged), this);
  // The window takes the view's floating reference and owns it from here on.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(page_->view));

  // The clipboard must exist before copy_secret is registered, since that command uses it.
  page_->secrets = std::make_unique<SecretClipboard>(context.secretClipboardLifetime);
  // This command captures window_ raw, for parenting the save dialog.
  context.bridge->registerHostCommand("save_escrow_cert", makeSaveEscrowCertCommand(window_));
  // Commands and watchers hold this weak pointer, so work queued after destruction finds the page
  // gone instead of touching freed memory.
  std::weak_ptr<Page> weakPage = page_;
  context.bridge->registerHostCommand(std::string(kCopySecretCommand), makeCopySecretCommand(weakPage));
  context.bridge->registerHostCommand(std::string(kDownloadSecretFileCommand), makeDownloadSecretFileCommand());
  context.bridge->registerHostCommand(std::string(kTakePaymentLinkCommand), makeTakePaymentLinkCommand(weakPage));
  // Pushes may arrive off the main thread. Each one hops to the main thread, and the weak check
  // also keeps `this` from being used once the destructor has reset page_.
  unwatchState_ = context.bridge->watchState([this, weakPage](std::string text) {
    runOnMainThread([this, weakPage, text = std::move(text)] {
      if (weakPage.lock()) deliverState(text);
    });
  });

  // The page loads only after every handler and command is in place, so its first message finds
  // them.
  webkit_web_view_load_uri(page_->view, std::string(kAppPageUrl).c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
}

MainWindow::~MainWindow() {
  // State watching stops first. Resetting page_ then expires every weak pointer and clears the
  // secret clipboard. The handlers bound to `this` are disconnected before the reference is
  // dropped, since the context may live on elsewhere.
  if (unwatchState_) unwatchState_();
  page_.reset();
  g_signal_handlers_disconnect_by_data(webContext_, this);
  g_object_unref(webContext_);
}

Bridge::HostCommand MainWindow::makeCopySecretCommand(std::weak_ptr<Page> weakPage) {
  return [weakPage](nlohmann::json args, std::function<void(nlohmann::json)> resolve,
                    std::function<void(std::string)> reject) {
    std::string text;
    try {
      // A bad argument is rejected right away, without a main-thread hop.
      text = secretCopyText(args);
    } catch (const Error& error) {
      reject(error.what());
      return;
    }
    runOnMainThread([weakPage, text = std::move(text), resolve = std::move(resolve),
                     reject = std::move(reject)]() mutable {
      std::shared_ptr<Page> page = weakPage.lock();
      if (!page) {
        // With the window gone the secret is wiped rather than copied.
        sdk::secureWipe(text);
        reject("The window is closing.");
        return;
      }
      page->secrets->copy(std::move(text));
      // copy() reset the clipboard's view of the wallet. Observing the latest push now gives later
      // pushes a baseline to compare against.
      if (page->latestState) page->secrets->observeState(*page->latestState);
      resolve(true);
    });
  };
}

Bridge::HostCommand MainWindow::makeTakePaymentLinkCommand(std::weak_ptr<Page> weakPage) {
  // This command ignores its arguments and never rejects; it answers the waiting link or null.
  return [weakPage](nlohmann::json, std::function<void(nlohmann::json)> resolve, std::function<void(std::string)>) {
    runOnMainThread([weakPage, resolve = std::move(resolve)] {
      std::shared_ptr<Page> page = weakPage.lock();
      // A closed window answers null, the same as when no link is waiting.
      std::optional<std::string> link = page ? page->paymentLink.take() : std::nullopt;
      resolve(link ? nlohmann::json(*link) : nlohmann::json(nullptr));
    });
  };
}

void MainWindow::offerPaymentLink(std::string link) {
  page_->paymentLink.offer(std::move(link));
  // A page that is not ready gets no event; the link stays stored until the page asks for it with
  // take_payment_link.
  if (!page_->ready || page_->view == nullptr) return;
  static constexpr char kScript[] = "window.dispatchEvent(new Event('tavro-payment-link'));";
  webkit_web_view_evaluate_javascript(page_->view, kScript, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// deliverState stores the push for replay and shows it to the clipboard even before the page can
// receive it.
void MainWindow::deliverState(const std::string& text) {
  page_->latestState = text;
  page_->secrets->observeState(text);
  if (!page_->ready || page_->view == nullptr) return;
  // nlohmann::json(text).dump() yields a quoted, escaped string literal, so the pushed text cannot
  // end the script early. The __tavroBridge check skips a page without a receiver.
  const std::string script =
      "window.__tavroBridge && window.__tavroBridge.receive(" + nlohmann::json(text).dump() + ");";
  webkit_web_view_evaluate_javascript(page_->view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean MainWindow::onScriptMessage(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  std::string text;
  // Strings are taken as they are, and any other value is serialized to compact JSON.
  char* raw = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  if (raw) {
    text = raw;
    // The JavaScriptCore buffer is zeroed before it is freed, so only `text` still holds the
    // request.
    sodium_memzero(raw, std::strlen(raw));  // a request may carry a password; the bridge wipes `text`
  }
  g_free(raw);

  // The first message after a load marks the page ready, and the latest state is replayed to it at
  // once.
  if (!window->page_->ready) {
    // The flag is static, so the line is printed once per process, even across reloads.
    static bool announced = false;
    if (!announced) {
      announced = true;
      std::fprintf(stderr, "tavro-wallet: page connected to the bridge\n");
    }
    window->page_->ready = true;
    if (window->page_->latestState) window->deliverState(*window->page_->latestState);
  }

  // The JS context and the reply are referenced because the bridge may answer later and from
  // another thread. The main-thread task drops both references after replying.
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  window->context_.bridge->handleMessage(
      std::string(kMainWindowLabel), std::move(text), [js, reply](std::string answer) {
        runOnMainThread([js, reply, answer = std::move(answer)]() mutable {
          JSCValue* result = jsc_value_new_string(js, answer.c_str());
          sdk::secureWipe(answer);  // an answer may carry a phrase; the page has its own copy now
          webkit_script_message_reply_return_value(reply, result);
          g_object_unref(result);
          webkit_script_message_reply_unref(reply);
          g_object_unref(js);
        });
      });
  // TRUE tells WebKit that the reply will be given, here asynchronously.
  return TRUE;
}

gboolean MainWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
  // Responses keep WebKit's default handling; only navigation and new-window actions are
  // classified.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's defaults
  const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool userGesture = webkit_navigation_action_is_user_gesture(action);
  // A missing URI is classified as an empty string.
  switch (classifyLink(uri ? uri : "", newWindow, userGesture)) {
    case LinkAction::kLoadInView:
      webkit_policy_decision_use(decision);
      break;
    case LinkAction::kOpenInBrowser:
      static_cast<MainWindow*>(self)->openOutside(uri);
      webkit_policy_decision_ignore(decision);
      break;
    case LinkAction::kRefuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  // TRUE because every navigation case above has already used or ignored the decision.
  return TRUE;
}

void MainWindow::openOutside(const char* uri) {
  GError* error = nullptr;
  // If the desktop portal path fails, the default GIO handler for the URI is tried; a failure
  // there is not reported.
  if (!gtk_show_uri_on_window(window_, uri, GDK_CURRENT_TIME, &error)) {
    g_clear_error(&error);
    g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  }
}

void MainWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A reload starts a new page that has not installed its receiver yet.
  if (event == WEBKIT_LOAD_STARTED) static_cast<MainWindow*>(self)->page_->ready = false;
}

void MainWindow::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kProductName);
  // The session reports the product name and version to the automation client.
  webkit_application_info_set_version(info, kVersionMajor, kVersionMinor, kVersionMicro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), self);
}

// The session drives the one window there is; it never opens another.
WebKitWebView* MainWindow::onAutomationCreateWebView(WebKitAutomationSession*, gpointer self) {
  return static_cast<MainWindow*>(self)->page_->view;
}

void MainWindow::onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Every download gets a destination from the handler below; the window pointer is not needed
  // there.
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), nullptr);
}

gboolean MainWindow::onDecideDestination(WebKitDownload* download, gchar* suggestedName, gpointer) {
  // The destination lies in the downloads folder and is derived from WebKit's suggested name, or
  // from an empty name when there is none.
  const std::filesystem::path target = uniqueDownloadPath(downloadsFolder(), suggestedName ? suggestedName : "");
  char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  // A path that cannot become a file URI cancels the download instead of leaving WebKit to pick a
  // place.
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // With overwrite off, an existing file at the target makes the download fail rather than be
  // replaced.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  // TRUE tells WebKit the destination has been decided.
  return TRUE;
}

}  // namespace tavro::host
