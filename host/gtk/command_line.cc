/*
 * Turns argv into WindowOptions in a single pass. Plain flags set a field, flags that take a value
 * consume the next argument, and any other argument is accepted only if isPaymentLink recognises
 * it. Rules that involve several flags are checked after the loop: the clipboard time needs
 * --automation, and the node URL and network must be given together before parseDefaultNode checks
 * them. --help and --version only set fields for the caller to act on. Parsing goes on past them,
 * so a later bad argument still throws.
 */
#include "host/gtk/command_line.h"

#include <charconv>
#include <string>

#include "host/core/default_node.h"
#include "host/core/payment_link.h"
#include "sdk/error.h"

namespace tavro::host {
namespace {

// A whole number of milliseconds from 1 to 60,000.
unsigned parseMilliseconds(const std::string& text) {
  unsigned value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Example: "250ms" stops at 'm', so the end check fails; "0" is refused, and "60000" is
  // accepted.
  if (failure != std::errc() || end != text.data() + text.size() || value == 0 || value > 60'000) {
    throw Error("--secret-clipboard-ms needs a number of milliseconds from 1 to 60000");
  }
  return value;
}

}  // namespace

WindowOptions parseWindowOptions(int argc, char** argv) {
  WindowOptions options;
  std::string nodeUrl, networkId;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--automation") {
      options.automation = true;
    } else if (name == "--secret-clipboard-ms") {
      // A trailing flag with no value passes "", which parseMilliseconds refuses with its range
      // message.
      options.secretClipboardLifetime = std::chrono::milliseconds(parseMilliseconds(i + 1 < argc ? argv[++i] : ""));
    } else if (name == "--assets-dir") {
      // The bounds check runs first so argv is never read past its end; an empty string counts as
      // a missing folder.
      if (i + 1 >= argc || argv[i + 1][0] == '\0') throw Error("--assets-dir needs a folder");
      options.assetsDir = argv[++i];
    } else if (name == "--default-node" || name == "--default-network" || name == "--devnet-web") {
      if (i + 1 >= argc) throw Error("missing value for " + name);
      const std::string value = argv[++i];
      if (name == "--devnet-web") {
        if (!value.starts_with("http://") && !value.starts_with("https://")) {
          throw Error("the devnet web origin must start with http:// or https://");
        }
        options.devnetWeb = value;
      } else {
        (name == "--default-node" ? nodeUrl : networkId) = value;
      }
    } else if (isPaymentLink(name)) {
      // A second argument that is a payment link is refused rather than replacing the first.
      if (options.paymentLink) throw Error("only one payment link at a time");
      options.paymentLink = name;
    } else {
      throw Error("unknown option " + name);
    }
  }
  // Checked after the loop, so the order of the flags does not matter: --secret-clipboard-ms
  // written before --automation is still accepted.
  if (options.secretClipboardLifetime && !options.automation) {
    throw Error("--secret-clipboard-ms is for automation only");
  }
  if (!nodeUrl.empty() || !networkId.empty()) {
    if (nodeUrl.empty() || networkId.empty()) throw Error("--default-node and --default-network go together");
    options.defaultNode = parseDefaultNode(nodeUrl, networkId);
  }
  return options;
}

}  // namespace tavro::host
