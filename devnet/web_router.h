// Routes the devnet's web requests: the IPFS gateway, the explorer and AI
// reads, the search relay, the transaction page, the faucet (devnet/faucet.h)
// and the /devnet/ controls. Unknown paths answer 404 with a JSON `error`;
// web faults apply to everything but the faucet and /devnet/.
#pragma once

#include "devnet/http_server.h"

namespace tavro::devnet {

class Node;

HttpResponse routeWebRequest(Node& node, const HttpRequest& request);

}  // namespace tavro::devnet
