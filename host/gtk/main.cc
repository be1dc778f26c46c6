// tavro-wallet: the desktop program. Builds the application context on a
// thread with an 8 MiB stack, then runs one window until it is closed. A
// second start in the same session raises that window, hands it its payment
// link if it has one, and exits.
// Flags: see host/gtk/command_line.h.
#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/core/core_dumps.h"
#include "host/core/payment_link.h"
#include "host/gtk/app_config.h"
#include "host/gtk/app_context.h"
#include "host/gtk/command_line.h"
#include "host/gtk/main_window.h"
#include "host/gtk/startup_error.h"

namespace {

using tavro::host::AppContext;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "tavro-wallet: %s\n", message.c_str());
  std::exit(EXIT_FAILURE);
}

struct ContextBuild {
  const tavro::host::WindowOptions* options;
  std::unique_ptr<AppContext> context;
  std::string failure;
  bool folderInUse = false;  // another wallet program holds the data folder
};

void* buildOnThread(void* data) {
  auto* build = static_cast<ContextBuild*>(data);
  try {
    build->context = tavro::host::buildAppContext(*build->options);
  } catch (const tavro::engine::DataFolderInUse& error) {
    build->failure = error.what();
    build->folderInUse = true;
  } catch (const std::exception& error) {
    build->failure = error.what();
  }
  return nullptr;
}

std::unique_ptr<AppContext> buildContextOnLargeStack(const tavro::host::WindowOptions& options) {
  ContextBuild build{&options, nullptr, {}, false};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 ||
      pthread_attr_setstacksize(&attributes, tavro::host::kContextThreadStackBytes) != 0 ||
      pthread_create(&thread, &attributes, buildOnThread, &build) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  if (build.folderInUse) {
    std::fprintf(stderr, "tavro-wallet: %s\n", build.failure.c_str());
    tavro::host::showStartupError(build.failure);
    std::exit(EXIT_FAILURE);
  }
  if (!build.context) fatal("creating the generated application context failed: " + build.failure);
  return std::move(build.context);
}

struct Program {
  AppContext* context;
  std::unique_ptr<tavro::host::MainWindow> window;
  std::optional<std::string> startLink;  // the link of the first start
};

void onActivate(GtkApplication* app, gpointer data) {
  auto* program = static_cast<Program*>(data);
  if (program->window) {
    std::fprintf(stderr, "tavro-wallet: a second start raised this window\n");
    gtk_window_present(program->window->window());
    return;
  }
  program->window = std::make_unique<tavro::host::MainWindow>(app, *program->context);
  if (program->startLink) program->window->offerPaymentLink(*std::exchange(program->startLink, std::nullopt));
}

// A payment link from a second start: the window keeps it for the page.
void onOpen(GtkApplication* app, GFile** files, gint count, const gchar*, gpointer data) {
  auto* program = static_cast<Program*>(data);
  onActivate(app, data);
  for (gint i = 0; i < count; ++i) {
    gchar* uri = g_file_get_uri(files[i]);
    if (uri && tavro::host::isPaymentLink(uri)) program->window->offerPaymentLink(uri);
    g_free(uri);
  }
}

// Hands `link` to the window of the first start and waits until it is sent.
int openInFirstStart(GApplication* app, const std::string& link) {
  GFile* file = g_file_new_for_uri(link.c_str());
  g_application_open(app, &file, 1, "");
  g_object_unref(file);
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  const bool sent = bus && g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  tavro::host::disableCoreDumps();
  tavro::host::WindowOptions options;
  try {
    options = tavro::host::parseWindowOptions(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavro-wallet: %s\n%s", error.what(), tavro::host::kWindowUsage);
    return 2;
  }
  if (options.help) {
    std::printf("%s\n%s", tavro::host::kWindowUsage, tavro::host::kWindowHelp);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", tavro::host::kPackageName, tavro::build::kVersion);
    return 0;
  }

  g_set_prgname(tavro::host::kPackageName);
  g_set_application_name(tavro::host::kProductName);
  GtkApplication* app = gtk_application_new(tavro::host::kIdentifier, G_APPLICATION_HANDLES_OPEN);
  // One window per desktop session: a second start asks the first to raise
  // its window and leaves before it opens anything of the wallet's.
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
    const std::string reason = error->message;
    g_error_free(error);
    fatal("could not register the application: " + reason);
  }
  if (g_application_get_is_remote(G_APPLICATION(app))) {
    const int status = options.paymentLink ? openInFirstStart(G_APPLICATION(app), *options.paymentLink)
                                           : g_application_run(G_APPLICATION(app), 1, argv);  // activates, flushes
    g_object_unref(app);
    return status;
  }

  std::unique_ptr<AppContext> context = buildContextOnLargeStack(options);
  Program program{context.get(), nullptr, options.paymentLink};
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), &program);
  g_signal_connect(app, "open", G_CALLBACK(onOpen), &program);

  // Our flags are read above: GTK gets only the program name.
  const int status = g_application_run(G_APPLICATION(app), 1, argv);
  program.window.reset();
  g_object_unref(app);
  if (status != 0) fatal("the application failed to run (status " + std::to_string(status) + ")");
  return 0;
}
