// Payment links handed to the window program: a browser opens a clicked
// "tavro:" link with the desktop entry's scheme handler, which starts
// tavro-wallet with the link as its one argument (or hands it to the
// running window). The window keeps the newest link until the page takes it
// and opens Send filled from it; nothing is ever sent without the user's
// confirmation on that screen. The link is read there, by the page's
// payment-request parser: the host only checks that it is a link of ours.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavro::host {

// The page's command that takes the pending link: no args; the link text,
// or null when there is none. A link is given once.
inline constexpr std::string_view kTakePaymentLinkCommand = "take_payment_link";

// The schemes taken: the networks' address prefixes. The desktop entry
// registers mainnet's (x-scheme-handler/tavro); the others come from a
// command line typed by hand or a test.
inline constexpr std::string_view kPaymentLinkSchemes[] = {"tavro", "tavrotest", "tavrosim", "tavrodev"};

// A payment request is at most this long (as the page's parser allows).
inline constexpr size_t kMaxPaymentLinkBytes = 4096;

// Whether a command-line argument is a payment link: one of the schemes in
// any case and ":", then at least one character, at most kMaxPaymentLinkBytes in all, and no
// control character or blank.
bool isPaymentLink(std::string_view argument);

// The newest link offered and not yet taken.
class PendingPaymentLink {
 public:
  // Keeps `link`, replacing one not yet taken: the last click wins.
  void offer(std::string link) { link_ = std::move(link); }
  // The kept link, once; none when there is none.
  std::optional<std::string> take() { return std::exchange(link_, std::nullopt); }

 private:
  std::optional<std::string> link_;
};

}  // namespace tavro::host
