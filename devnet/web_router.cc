/*
 * Dispatches each HTTP request by its decoded path segments to the devnet controls, the faucet,
 * the IPFS gateway, the search relay, the transaction page or the explorer API. Control and faucet
 * paths are tried before fault injection and the GET-only rule, so they keep working while web
 * faults are active. Explorer reads build an ExplorerContext from the node's chain, miners and
 * IPFS store and pass it to the explorer functions. Parse and node errors become JSON bodies with
 * an error member and a 4xx status.
 */
#include "devnet/web_router.h"

#include <chrono>
#include <ctime>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "devnet/control_guard.h"
#include "devnet/explorer_api.h"
#include "devnet/faucet.h"
#include "devnet/node.h"
#include "devnet/search_corpus.h"
#include "devnet/web_text.h"
#include "inference/sealed_envelope.h"
#include "sdk/address.h"
#include "sdk/error.h"
#include "sdk/hex.h"

namespace tavro::devnet {
namespace {

using nlohmann::json;

struct Target {
  std::vector<std::string> segments;  // decoded path segments
  std::map<std::string, std::string> query;
};

// Splits at the first '?', so any later '?' belongs to the query. Empty segments are dropped, so
// "//api///v1" gives ["api", "v1"]. Path segments keep '+' literal, and a broken percent escape
// throws.
Target parseTarget(std::string_view target) {
  Target out;
  size_t q = target.find('?');
  std::string_view path = target.substr(0, q);
  size_t pos = 0;
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > pos) out.segments.push_back(urlDecode(path.substr(pos, slash - pos), false));
    pos = slash + 1;
  }
  if (q != std::string_view::npos) out.query = parseFormFields(target.substr(q + 1));
  return out;
}

HttpResponse jsonResponse(const json& body, unsigned status = 200) {
  // Invalid UTF-8 in strings is replaced during dump instead of throwing, so an odd stored label
  // cannot abort a response.
  return {status, "application/json", body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

HttpResponse errorResponse(unsigned status, const std::string& message) {
  return jsonResponse(json{{"error", message}}, status);
}

uint64_t nowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

std::string isoUtcNow() {
  uint64_t ms = nowMs();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char out[40];
  // The millisecond remainder is printed as three digits, so 7 ms gives ".007Z".
  std::snprintf(out, sizeof out, "%s.%03uZ", text, static_cast<unsigned>(ms % 1000));
  return out;
}

std::optional<sdk::Hash32> parseHash(const std::string& text) {
  // The length is checked first so fromHexFixed only sees 64 characters; its Error on a non-hex
  // character becomes nothing.
  if (text.size() != 64) return std::nullopt;
  try {
    return sdk::fromHexFixed<32>(text);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The canonical (lower-case) text of a devnet address, or nothing.
std::optional<std::string> devnetAddress(const Node& node, const std::string& text) {
  if (!sdk::Address::validate(text)) return std::nullopt;
  sdk::Address address(text);
  // A well-formed address for another network's prefix is treated as invalid here.
  if (address.prefix() != node.chain().params().addressPrefix) return std::nullopt;
  return address.toString();
}

json parseBody(const HttpRequest& request) {
  // Parsing without exceptions marks bad JSON as discarded, so both bad JSON and a non-object body
  // give one Error.
  json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw Error("body must be a JSON object");
  return body;
}

// Accepts a JSON unsigned integer or a decimal string of at most 20 digits, such as "1500".
// Negative, fractional and boolean values are refused. An absent member returns `fallback` without
// comparing it to `max`.
uint64_t unsignedMember(const json& body, const char* name, uint64_t fallback, uint64_t max) {
  if (!body.contains(name)) return fallback;
  const json& value = body[name];
  uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<uint64_t>();
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) {
      throw Error(std::string(name) + " must be a whole number");
    }
    number = std::stoull(text);
  } else {
    throw Error(std::string(name) + " must be a whole number");
  }
  if (number > max) throw Error(std::string(name) + " must be at most " + std::to_string(max));
  return number;
}

constexpr uint64_t kMaxScriptedAnswerBytes = 16 * 1024 * 1024;

HttpResponse adminRoute(Node& node, const HttpRequest& request, const Target& target) {
  // The control guard runs before any routing, so a refused caller gets its refusal even for
  // unknown actions.
  if (auto refused = refuseControlRequest(request, node.options().controlToken)) return *refused;
  // Action is empty unless the path is exactly /devnet/<action>, so deeper paths fall through to
  // 404.
  const std::string& action = target.segments.size() == 2 ? target.segments[1] : std::string();
  if (action == "status" && target.segments.size() == 2) {
    if (request.method != "GET") return errorResponse(405, "use GET");
    return jsonResponse(node.status());
  }
  if (action != "fund" && action != "mine" && action != "fault" && action != "next-answer" && action != "reorg" &&
      action != "hold-submissions" && action != "release-submissions") {
    return errorResponse(404, "not found");
  }
  if (request.method != "POST") return errorResponse(405, "use POST");
  try {
    json body = parseBody(request);
    if (action == "fund") {
      FundRequest fund;
      if (!body.contains("address") || !body["address"].is_string()) throw Error("address is required");
      fund.address = body["address"].get<std::string>();
      fund.amountTavi = unsignedMember(body, "amountTavi", 0, UINT64_MAX);
      // The cast is in range because the value is already capped at Node::kMaxFundCount.
      fund.count = static_cast<uint32_t>(unsignedMember(body, "count", 1, Node::kMaxFundCount));
      if (body.contains("coinbase") && !body["coinbase"].is_boolean()) throw Error("coinbase must be true or false");
      fund.coinbase = body.value("coinbase", false);
      FundResult result = node.fund(fund);
      json ids = json::array();
      for (const auto& id : result.transactionIds) ids.push_back(sdk::toHex(id));
      return jsonResponse({{"blockHash", sdk::toHex(result.blockHash)},
                           {"daaScore", result.daaScore},
                           {"transactionIds", ids}});
    }
    if (action == "mine") {
      uint64_t blocks = unsignedMember(body, "blocks", 1, 100'000);
      // Blocks are mined one after another within this request, up to 100,000 per call.
      for (uint64_t i = 0; i < blocks; ++i) node.mineOne();
      return jsonResponse({{"virtualDaaScore", node.chain().virtualDaaScore()},
                           {"sink", sdk::toHex(node.chain().sink().hash)}});
    }
    if (action == "reorg") {
      // Checked explicitly because unsignedMember would otherwise quietly use the fallback of 0.
      if (!body.contains("depth")) throw Error("depth is required");
      const auto depth = static_cast<uint32_t>(unsignedMember(body, "depth", 0, 100'000));
      std::optional<sdk::Hash32> conflictWith;
      if (body.contains("withConflict")) {
        const json& id = body["withConflict"];
        // A non-string id or bad hex both leave conflictWith empty, which throws just below.
        conflictWith = id.is_string() ? parseHash(id.get<std::string>()) : std::nullopt;
        if (!conflictWith) throw Error("withConflict must be a transaction id of 64 hexadecimal characters");
      }
      ReorgOutcome outcome = node.reorganize(depth, conflictWith);
      json side = json::array();
      for (const auto& hash : outcome.sideBlocks) side.push_back(sdk::toHex(hash));
      json reply{{"fork", sdk::toHex(outcome.fork)},
                 {"sideBlocks", side},
                 {"sink", sdk::toHex(node.chain().sink().hash)},
                 {"virtualDaaScore", node.chain().virtualDaaScore()}};
      if (outcome.conflictId) reply["conflictTransactionId"] = sdk::toHex(*outcome.conflictId);
      return jsonResponse(reply);
    }
    if (action == "hold-submissions") {
      if (!body.contains("count")) throw Error("count is required");
      const auto count = static_cast<uint32_t>(unsignedMember(body, "count", 0, 1000));
      node.holdSubmissions(count);
      return jsonResponse({{"submissionsToHold", count}});
    }
    if (action == "release-submissions") {
      if (!body.contains("send") || !body["send"].is_boolean()) throw Error("send must be true or false");
      return jsonResponse({{"released", node.releaseSubmissions(body["send"].get<bool>())}});
    }
    if (action == "next-answer") {
      if (!body.contains("text") || !body["text"].is_string()) throw Error("text is required");
      // A long answer is a short text repeated: the request body stays small.
      const std::string& piece = body["text"].get_ref<const std::string&>();
      const uint64_t repeat = unsignedMember(body, "repeat", 1, kMaxScriptedAnswerBytes);
      // The repeat cap equals the byte limit, so a one-byte piece can reach the limit exactly. A
      // piece "ab" with repeat 3 gives "ababab", 6 bytes.
      if (piece.empty() || repeat == 0 || repeat * piece.size() > kMaxScriptedAnswerBytes) {
        throw Error("the answer must hold 1 to " + std::to_string(kMaxScriptedAnswerBytes) + " bytes");
      }
      std::string text;
      text.reserve(repeat * piece.size());
      for (uint64_t i = 0; i < repeat; ++i) text += piece;
      const size_t bytes = text.size();
      node.scriptNextAnswer(std::move(text));
      return jsonResponse({{"bytes", bytes}});
    }
    // Only "fault" reaches here, because the action list above allows no other value.
    node.applyFault(parseFaultRequest(body));
    return jsonResponse({{"faults", node.faults().describe(Clock::now())}});
  } catch (const Error& e) {
    return errorResponse(400, e.what());
  }
}

// apiRoute only calls this with at least four segments, so segments[3] exists.
HttpResponse addressRoute(const ExplorerContext& ctx, const Node& node, const Target& target) {
  auto address = devnetAddress(node, target.segments[3]);
  if (!address) return errorResponse(400, "invalid address");
  if (target.segments.size() == 4) {
    size_t limit = 50;
    if (auto it = target.query.find("limit"); it != target.query.end()) {
      // At most six digits, then clamped: "0" gives 1 and "999999" gives 100.
      if (it->second.empty() || it->second.size() > 6 || it->second.find_first_not_of("0123456789") != std::string::npos) {
        return errorResponse(400, "limit must be a whole number");
      }
      limit = std::clamp<size_t>(std::stoul(it->second), 1, 100);
    }
    return jsonResponse(addressJson(ctx, *address, limit));
  }
  if (target.segments.size() != 5) return errorResponse(404, "not found");
  const std::string& what = target.segments[4];
  if (what == "holder-reward") return jsonResponse(holderRewardJson(ctx, *address));
  if (what == "service-strikes") return jsonResponse(serviceStrikesJson(ctx, *address));
  if (what == "balance") return jsonResponse(balanceJson(ctx, *address));
  if (what == "inferences-served") return jsonResponse(inferencesServedJson(ctx, *address));
  return errorResponse(404, "not found");
}

HttpResponse transactionPage(const ExplorerContext& ctx, const std::string& idText) {
  auto id = parseHash(idText);
  auto tx = id ? transactionJson(ctx, *id) : std::nullopt;
  // A bad id and an unknown transaction both get this HTML page rather than a JSON error.
  if (!tx) return {404, "text/html; charset=utf-8", "<!doctype html><title>Not found</title><p>Unknown transaction.</p>"};
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Transaction " +
                     htmlEscape(idText) + "</title></head><body><h1>Transaction</h1><dl>";
  for (const char* key : {"tx_id", "block_hash", "daa_score", "timestamp_ms", "payload_type", "mass"}) {
    const json& value = (*tx)[key];
    // String values are shown without JSON quotes; numbers and other values use their JSON text;
    // all of it is escaped.
    html += "<dt>" + std::string(key) + "</dt><dd>" +
            htmlEscape(value.is_string() ? value.get<std::string>() : value.dump()) + "</dd>";
  }
  html += "</dl><h2>Outputs</h2><ul>";
  for (const auto& output : (*tx)["outputs"]) {
    html += "<li>" + htmlEscape(output["address"].get<std::string>()) + ": " +
            std::to_string(output["amount_tavi"].get<uint64_t>()) + " tavi</li>";
  }
  html += "</ul></body></html>";
  return {200, "text/html; charset=utf-8", html};
}

HttpResponse apiRoute(const ExplorerContext& ctx, const Node& node, const Target& target) {
  const auto& s = target.segments;
  if (s.size() < 3 || s[1] != "v1") return errorResponse(404, "not found");
  const std::string& what = s[2];
  // Address paths are routed before the three-segment reads because they need four or five
  // segments.
  if (what == "addresses" && s.size() >= 4) return addressRoute(ctx, node, target);
  if (s.size() == 3) {
    if (what == "capabilities") return jsonResponse(capabilitiesJson(ctx));
    if (what == "info") return jsonResponse(infoJson(ctx));
    if (what == "market") return jsonResponse(marketJson(ctx, nowMs()));
  }
  if (what == "ai" && s.size() == 4) {
    if (s[3] == "availability") {
      auto it = target.query.find("model");
      // A missing model query is passed on as an empty string.
      return jsonResponse(availabilityJson(ctx, it == target.query.end() ? "" : it->second));
    }
    if (s[3] == "providers") return jsonResponse(providersJson(ctx));
  }
  // All three lookups take the same 64-hex id, so a malformed id answers 400 and an unknown one
  // 404.
  if (s.size() == 4 && (what == "transactions" || what == "blocks" || what == "inference")) {
    auto hash = parseHash(s[3]);
    if (!hash) return errorResponse(400, "expected 64 hexadecimal characters");
    std::optional<json> found = what == "transactions" ? transactionJson(ctx, *hash)
                                : what == "blocks"     ? blockJson(ctx, *hash)
                                                       : inferenceJson(ctx, *hash);
    if (!found) return errorResponse(404, what == "blocks" ? "block not found" : what == "inference" ? "inference request not found" : "transaction not found");
    return jsonResponse(*found);
  }
  return errorResponse(404, "not found");
}

}  // namespace

HttpResponse routeWebRequest(Node& node, const HttpRequest& request) {
  Target target;
  try {
    // Only a broken percent escape in the path or query throws here, and it answers 400.
    target = parseTarget(request.target);
  } catch (const Error& e) {
    return errorResponse(400, e.what());
  }
  const auto& s = target.segments;
  if (!s.empty() && s[0] == "devnet") return adminRoute(node, request, target);
  if (isFaucetPath(s)) return faucetRoute(node, request, s);

  auto now = Clock::now();
  // Http503 is checked first, so when both faults are active the answer is 503.
  if (node.faults().isActive(FaultMode::Http503, now)) return errorResponse(503, "service unavailable");
  if (node.faults().isActive(FaultMode::HttpGarbage, now)) {
    return {200, "application/json", "<html>\x01\x02 not json {{{"};
  }
  if (request.method != "GET") return errorResponse(405, "use GET");

  ExplorerContext ctx{node.chain(), node.miners(), node.ipfs(),
                      "http://127.0.0.1:" + std::to_string(node.httpPort())};
  if (s.size() == 2 && s[0] == "ipfs") {
    auto content = node.ipfs().get(s[1]);
    if (!content) return errorResponse(404, "content not found");
    const auto& magic = inference::kEnvelopeMagic;
    // Content that starts with the sealed-envelope magic is served as binary; everything else is
    // served as UTF-8 text.
    bool sealedBody = content->size() >= magic.size() && std::equal(magic.begin(), magic.end(), content->begin(),
                                                                      [](uint8_t m, char c) { return m == static_cast<uint8_t>(c); });
    return {200, sealedBody ? "application/octet-stream" : "text/plain; charset=utf-8", std::string(*content)};
  }
  if (s.size() == 2 && s[0] == "web" && s[1] == "search") {
    auto it = target.query.find("q");
    if (it == target.query.end() || it->second.empty()) return errorResponse(400, "missing query q");
    json results = json::array();
    for (const auto& result : searchCorpus(it->second)) {
      results.push_back({{"title", result.title}, {"url", result.url}, {"snippet", result.snippet}});
    }
    return jsonResponse({{"query", it->second}, {"results", results}, {"fetchedAt", isoUtcNow()}});
  }
  if (s.size() == 2 && s[0] == "tx") return transactionPage(ctx, s[1]);
  if (!s.empty() && s[0] == "api") return apiRoute(ctx, node, target);
  return errorResponse(404, "not found");
}

}  // namespace tavro::devnet
