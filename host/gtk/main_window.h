// The window labelled "main": a web view on the application origin, wired
// to the bridge, with downloads, outside links and the page's storage.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/core/payment_link.h"
#include "host/gtk/app_context.h"
#include "host/gtk/secret_clipboard.h"

namespace tavro::host {

class MainWindow {
 public:
  // Builds the window for `app` and loads the page; `context` must outlive
  // the window.
  MainWindow(GtkApplication* app, AppContext& context);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }

  // Keeps a payment link for the page and tells a loaded page that one is
  // waiting; the page takes it (take_payment_link) while the wallet is open,
  // else once it is. Main thread.
  void offerPaymentLink(std::string link);

 private:
  // What callbacks arriving after the window is gone must not touch lives
  // here, shared with them through weak pointers.
  struct Page {
    WebKitWebView* view = nullptr;
    bool ready = false;                      // the page has sent its first message
    std::optional<std::string> latestState;  // last push, replayed when the page is ready
    std::unique_ptr<SecretClipboard> secrets;  // a copied phrase, cleared when the page goes
    PendingPaymentLink paymentLink;            // the newest link not yet taken by the page
  };

  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static gboolean onDecideDestination(WebKitDownload* download, gchar* suggestedName, gpointer);
  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer self);

  // The page's copy_secret command: the text goes on the clipboard through
  // the page's SecretClipboard while the page lives.
  static Bridge::HostCommand makeCopySecretCommand(std::weak_ptr<Page> weakPage);
  // The page's take_payment_link command.
  static Bridge::HostCommand makeTakePaymentLinkCommand(std::weak_ptr<Page> weakPage);

  void deliverState(const std::string& text);
  void openOutside(const char* uri);

  AppContext& context_;
  GtkWindow* window_ = nullptr;
  WebKitWebContext* webContext_ = nullptr;
  std::shared_ptr<Page> page_ = std::make_shared<Page>();
  std::function<void()> unwatchState_;
};

}  // namespace tavro::host
