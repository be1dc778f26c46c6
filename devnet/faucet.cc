/*
 * Serves the devnet faucet: a style sheet, a script-free HTML page with a form, and the form's
 * POST, which pays coins through the node. faucetRoute dispatches on path and method and checks
 * the form's fields in a fixed order: form decoding, then the control token, then the grant, then
 * the address. Each HTML answer, success or failure, comes from page(), which fills the address
 * back in as typed and shows either an error or the line pay() returns. For the mining grant,
 * pay() also mines the blocks that bring the new coinbase coins to maturity.
 */
#include "devnet/faucet.h"

#include "devnet/control_guard.h"
#include "devnet/node.h"
#include "devnet/web_text.h"
#include "sdk/address.h"
#include "sdk/error.h"
#include "sdk/hex.h"

namespace tavro::devnet {
namespace {

// Nothing the page needs beyond its own style sheet and its own form.
constexpr char kPolicy[] =
    "default-src 'none'; style-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// Served at /faucet.css rather than inline, because the policy's style-src 'self' without
// 'unsafe-inline' makes browsers ignore inline styles.
constexpr char kStyleSheet[] = R"css(:root { color-scheme: dark; }
body { margin: 0; background: #070a08; color: #d8e6dc; font: 16px/1.5 "JetBrains Mono", ui-monospace, monospace; }
main { max-width: 46rem; margin: 0 auto; padding: 2.5rem 1.25rem; }
h1 { color: #2ee358; font-size: 1.5rem; margin: 0 0 0.5rem; }
p { margin: 0.5rem 0; }
label { display: block; margin-top: 1.5rem; font-weight: 700; }
input { box-sizing: border-box; width: 100%; margin-top: 0.25rem; padding: 0.6rem 0.75rem; background: #0f1511;
        color: inherit; font: inherit; border: 1px solid #3a4a3f; border-radius: 4px; }
input[aria-invalid="true"] { border-color: #ff6b6b; }
button { margin: 1rem 0.75rem 0 0; padding: 0.6rem 1rem; font: inherit; font-weight: 700; border-radius: 4px;
         border: 1px solid #2ee358; background: #2ee358; color: #070a08; cursor: pointer; }
button.secondary { background: transparent; color: #2ee358; }
:focus-visible { outline: 3px solid #f5d90a; outline-offset: 2px; }
.hint { color: #93a398; font-size: 0.875rem; }
.error { color: #ff6b6b; }
.sent { color: #2ee358; border: 1px solid #2ee358; border-radius: 4px; padding: 0.75rem; overflow-wrap: anywhere; }
)css";

// Strips the listed white space from both ends and gives an empty view for text that is all white
// space; for "  ab \n" first is 2 and the last non-space is 3, so the result is substr(2, 2),
// "ab".
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The state of one rendering; faucetRoute sets at most one of error and sent, and address stays
// untrimmed so the person sees exactly what they posted.
struct PageView {
  std::string address;  // as the person typed it
  std::optional<std::string> error;
  std::optional<std::string> sent;
};

std::string renderPage(const PageView& view, const std::string& prefix, const std::string& token) {
  std::string describedBy = "address-hint";
  // The error paragraph's id joins the hint's only when an error is shown, so assistive technology
  // reads both for the field.
  if (view.error) describedBy += " address-error";
  std::string html =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>Tavro devnet faucet</title><link rel=\"stylesheet\" href=\"/faucet.css\"></head>\n<body><main>\n"
      "<h1>Tavro devnet faucet</h1>\n"
      "<p>Coins for wallets on this local devnet. They exist only here and are worth nothing.</p>\n";
  // The sent line includes node output (block hash) and is escaped like every other text put into
  // the page.
  if (view.sent) html += "<p class=\"sent\" role=\"status\">" + htmlEscape(*view.sent) + "</p>\n";
  // The hidden token goes back with each POST and is compared in faucetRoute; the typed address is
  // written back escaped into the field's value.
  html += "<form method=\"post\" action=\"/faucet\">\n<input type=\"hidden\" name=\"token\" value=\"" +
          htmlEscape(token) + "\">\n<label for=\"address\">Devnet address</label>\n"
          "<input id=\"address\" name=\"address\" type=\"text\" required autofocus autocomplete=\"off\" "
          "spellcheck=\"false\" placeholder=\"" + prefix + ":…\" value=\"" + htmlEscape(view.address) +
          "\" aria-describedby=\"" + describedBy + "\"" + (view.error ? " aria-invalid=\"true\"" : "") + ">\n"
          "<p id=\"address-hint\" class=\"hint\">Paste the receive address your wallet shows; it begins with " +
          prefix + ":.</p>\n";
  if (view.error) html += "<p id=\"address-error\" class=\"error\" role=\"alert\">" + htmlEscape(*view.error) + "</p>\n";
  // The button values must match kFaucetGrants ids and the labels come from indices 0 and 1, so
  // reordering that array swaps the buttons' labels.
  html += "<button type=\"submit\" name=\"grant\" value=\"coins\">" + std::string(kFaucetGrants[0].button) +
          "</button><button type=\"submit\" name=\"grant\" value=\"mining\" class=\"secondary\">" +
          std::string(kFaucetGrants[1].button) +
          "</button>\n<p class=\"hint\">1,000 TVO arrives as ten coins you can spend at once. The 500 mining coins "
          "(0.1 TVO each) are mining rewards: the faucet mines the blocks that make them mature, so you can "
          "consolidate them right away.</p>\n</form>\n</main></body></html>\n";
  return html;
}

// The form carries the control token: only a page of this origin can read
// it, so a form posted from another site is refused. "same-origin" keeps
// the Origin of the page's own posts (with "no-referrer" it would be "null").
HttpResponse page(unsigned status, const PageView& view, const Node& node) {
  return {status, "text/html; charset=utf-8",
          renderPage(view, node.chain().params().addressPrefix, node.options().controlToken),
          {{"Content-Security-Policy", kPolicy}, {"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "same-origin"}}};
}

// Plain-text 405 for any method other than the one each faucet path accepts.
HttpResponse methodNotAllowed() {
  return {405, "text/plain; charset=utf-8", "method not allowed\n"};
}

// Pays `grant` to `address` (canonical text); the line the page shows.
std::string pay(Node& node, const FaucetGrant& grant, const std::string& address) {
  // The grant's per-coin amount and count go to the node in one funding; only the first 16 hex
  // digits of the block hash are shown.
  FundResult funded = node.fund({address, grant.amountTavi, grant.count, grant.coinbase});
  std::string block = sdk::toHex(funded.blockHash).substr(0, 16);
  if (!grant.coinbase) {
    // The amount and coin count in this text are fixed and match kFaucetGrants[0]; changing that
    // grant requires changing the text.
    return "Sent 1,000 TVO in 10 coins to " + address + " (block " + block + "…). Your wallet shows them within a few seconds.";
  }
  const ChainParams& params = node.chain().params();
  // Ceiling division of coinbase maturity by DAA per block, so enough blocks are mined: maturity
  // 1000 with 10 per block gives 1009/10 = 100 blocks, and 1005 gives 1014/10 = 101.
  const uint64_t blocks = (params.rules.coinbaseMaturity + params.daaPerBlock - 1) / params.daaPerBlock;
  for (uint64_t i = 0; i < blocks; ++i) node.mineOne();
  return "Sent 500 mining coins of 0.1 TVO to " + address + " (block " + block + "…) and mined " +
         std::to_string(blocks) + " blocks so that they are mature. Consolidate them from your wallet's coins.";
}

}  // namespace

// The checks run in order: empty after trimming, then syntax, then network prefix, so the Address
// constructor only sees text that validate accepted.
std::optional<std::string> faucetAddressProblem(std::string_view text, const std::string& prefix) {
  text = trimmed(text);
  if (text.empty()) return "Paste a devnet address: it begins with " + prefix + ":.";
  if (!sdk::Address::validate(text)) {
    return "This is not a valid address. Copy it again from your wallet, whole.";
  }
  sdk::Address address(text);
  if (address.prefix() != prefix) {
    return "This is a " + address.prefix() + ": address of another network; the devnet pays " + prefix +
           ": addresses only.";
  }
  return std::nullopt;
}

bool isFaucetPath(const std::vector<std::string>& segments) {
  // An empty segment list is the root "/", which serves the page.
  return segments.empty() || (segments.size() == 1 && (segments[0] == "faucet" || segments[0] == "faucet.css"));
}

HttpResponse faucetRoute(Node& node, const HttpRequest& request, const std::vector<std::string>& segments) {
  const std::string& prefix = node.chain().params().addressPrefix;
  // The style sheet is answered before refuseForeignRequest, so it is served to any GET.
  if (!segments.empty() && segments[0] == "faucet.css") {
    if (request.method != "GET") return methodNotAllowed();
    return {200, "text/css; charset=utf-8", kStyleSheet, {{"X-Content-Type-Options", "nosniff"}}};
  }
  if (auto refused = refuseForeignRequest(request)) return *refused;
  if (segments.empty()) {
    if (request.method != "GET") return methodNotAllowed();
    return page(200, {}, node);
  }
  // With the style sheet and the root handled, the only remaining faucet path is /faucet, which
  // takes only POST.
  if (request.method != "POST") return methodNotAllowed();

  PageView view;
  std::map<std::string, std::string> form;
  try {
    // parseFormFields throws Error on a body it cannot decode, which yields a 400 page with an
    // empty address field.
    form = parseFormFields(request.body);
  } catch (const Error&) {
    view.error = "The form arrived damaged; please send it again.";
    return page(400, view, node);
  }
  // operator[] on the map yields an empty string for a missing field, so absent address, token or
  // grant values read as "".
  view.address = form["address"];
  // The token is checked before anything is paid, so a stale or foreign form changes nothing; the
  // typed address is still filled back in.
  if (!tokenMatches(form["token"], node.options().controlToken)) {
    view.error = "This form is out of date (the devnet has restarted since). It is filled in again: send it once more.";
    return page(403, view, node);
  }
  const FaucetGrant* grant = nullptr;
  for (const FaucetGrant& candidate : kFaucetGrants) {
    if (form["grant"] == candidate.id) grant = &candidate;
  }
  if (grant == nullptr) {
    view.error = "Choose what to send with one of the two buttons.";
    return page(400, view, node);
  }
  // The assignment keeps the problem text for the page, and a present one ends with 400.
  if ((view.error = faucetAddressProblem(view.address, prefix))) return page(400, view, node);

  // Payment and the sent line use the canonical text of the trimmed address, while view.address
  // keeps the typed form.
  const std::string address = sdk::Address(trimmed(view.address)).toString();
  // Only Error is caught here and turned into a 500 page; any other exception leaves faucetRoute.
  try {
    view.sent = pay(node, *grant, address);
  } catch (const Error& e) {
    view.error = std::string("The devnet could not pay: ") + e.what();
    return page(500, view, node);
  }
  return page(200, view, node);
}

}  // namespace tavro::devnet
