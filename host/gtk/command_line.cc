#include "host/gtk/command_line.h"

#include <string>

#include "host/core/default_node.h"
#include "sdk/error.h"

namespace tavro::host {

WindowOptions parseWindowOptions(int argc, char** argv) {
  WindowOptions options;
  std::string nodeUrl, networkId;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help") {
      options.help = true;
    } else if (name == "--default-node" || name == "--default-network") {
      if (i + 1 >= argc) throw Error("missing value for " + name);
      (name == "--default-node" ? nodeUrl : networkId) = argv[++i];
    } else {
      throw Error("unknown option " + name);
    }
  }
  if (!nodeUrl.empty() || !networkId.empty()) {
    if (nodeUrl.empty() || networkId.empty()) throw Error("--default-node and --default-network go together");
    options.defaultNode = parseDefaultNode(nodeUrl, networkId);
  }
  return options;
}

}  // namespace tavro::host
