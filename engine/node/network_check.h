// Whether a node serves the network the wallet is set to. A node of another
// network must not be used: its coins would show under this network's
// addresses and a payment signed here could be replayed there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::engine {

// The refusal shown when a node announces `announced` while the wallet is
// set to `configured`; none when they agree or the node announces nothing.
std::optional<std::string> networkMismatch(std::string_view configured, std::string_view announced);

}  // namespace tavro::engine
