/*
 * Decides whether a chat message needs facts about the network, and builds the facts block placed
 * in the prompt. gatherLiveFacts fetches node info, market data and explorer lookups for addresses
 * and hashes in the message concurrently through runAll. Each read catches its own exceptions, so
 * a failed source just leaves its field or line empty. liveLines turns the collected LiveFacts
 * into sentences. buildFactsBlock wraps the core facts and those lines in a fixed header and
 * footer, and fills the remaining byte budget with whitepaper excerpts. Patterns and word lists
 * are loaded once from the chat data files on first use.
 */
#include "chat/network_facts.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <functional>
#include <memory>

#include "chat/chat_data.h"
#include "chat/knowledge.h"
#include "chat/network_patterns.h"
#include "chat/number_text.h"
#include "chat/pattern.h"
#include "chat/text_units.h"
#include "chat/web_search.h"
#include "engine/support/amount_text.h"
#include "engine/services/http_client.h"
#include "engine/services/web_services.h"
#include "tavro/build_settings.h"

namespace tavro::chat {
namespace {

using nlohmann::json;

constexpr std::string_view kHeader =
    "TAVRO FACTS — authoritative, prefer them over your training knowledge. Use only the facts that help answer the "
    "question, do not recite the whole list. Cite the fetch time when quoting a live number.\n\nCore facts:\n";
constexpr std::string_view kFooter =
    "\nThese facts only concern Tavro. If a question about Tavro is not covered above, say so instead of guessing; for "
    "any other subject answer normally from your knowledge and from the web results when they are attached. Never "
    "invent exchange listings, prices or dates for Tavro. Never cite these facts with a bracket label such as [Core "
    "Facts]; brackets [n] are only for web results. Call the coin \"Tavro\" or \"Tavro coins\"; if you give its "
    "ticker, spell it with hyphens as T-V-O (T-T-V-O on the testnet) and never as one word. Keep numbers exactly as "
    "written above, with a dot as decimal separator.\n\n";
// Held back from the excerpt budget to leave room for the excerpt section's heading and
// separators, which findExcerpts does not charge.
constexpr int64_t kExcerptSlack = 64;

// Indexed by tier number and paired with the counts from minerCountsByTier in liveLines; the array
// has one entry per tier.
constexpr const char* kTierDescriptions[kChatTierCount] = {
    "Qwen3.5-9B (tier 0, 8 GB)", "GLM-4-9B (tier 1, 12 GB)", "Gemma-4-12B (tier 2, 16 GB)",
    "Qwen3.8-27B (tier 3, 24 GB)", "Kimi-Linear-48B (tier 4, 32 GB)"};

// Built once through patterns(): topic words and other assets' names as whole-word patterns, plus
// a run of 2 to 6 capitals that touches no other letter or digit, treated as a possible ticker.
struct FactsPatterns {
  Pattern topic{asWholeWords(chatDataLines("facts_topic.txt"))};
  Pattern otherAsset{asWholeWords(chatDataLines("other_assets.txt"))};
  Pattern capitalRun{"(?<![\\p{L}\\p{N}])[A-Z]{2,6}(?![\\p{L}\\p{N}])", Pattern::kCaseSensitive};
  std::vector<std::string> tickerExemptions = chatDataLines("ticker_exemptions.txt");
};

const FactsPatterns& patterns() {
  static const FactsPatterns compiled;
  return compiled;
}

// True as soon as any capital run in the text is missing from the exemption list.
bool namesOtherTicker(std::string_view text) {
  for (const PatternMatch& m : patterns().capitalRun.findAll(text)) {
    const std::string_view run = text.substr(m.start, m.end - m.start);
    const auto& exempt = patterns().tickerExemptions;
    if (std::find(exempt.begin(), exempt.end(), run) == exempt.end()) return true;
  }
  return false;
}

// A member as a number: JSON numbers, and texts that are numbers.
double number(const json& object, const char* name) {
  // A string must parse completely to a finite value: "12.5" reads 12.5, while "12abc", an empty
  // string or "inf" read 0.
  if (!object.is_object()) return 0;
  auto it = object.find(name);
  if (it == object.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (!text.empty() && end == text.c_str() + text.size() && std::isfinite(value)) return value;
  }
  return 0;
}

// Unlike number, any present member goes to parseApiInteger; a non-object reads 0.
int64_t integer(const json& object, const char* name) {
  if (!object.is_object()) return 0;
  auto it = object.find(name);
  return it == object.end() ? 0 : engine::parseApiInteger(*it);
}

std::string rounded(double value) {
  // Clamped just inside the int64 range before llround, so the conversion cannot overflow; for
  // example, 1234567.6 becomes 1234568, then digit-grouped.
  return groupDigits(static_cast<int64_t>(std::llround(std::clamp(value, -9.2e18, 9.2e18))));
}

std::string text(const json& object, const char* name) {
  if (!object.is_object()) return {};
  auto it = object.find(name);
  if (it == object.end()) return {};
  // Non-string members are dumped as compact JSON with invalid UTF-8 replaced, so numbers and
  // objects still show as text.
  return it->is_string() ? it->get<std::string>() : it->dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string coinAmount(int64_t tavi) {
  const bool negative = tavi < 0;
  // The magnitude is computed in unsigned arithmetic, so negating the most negative int64 does not
  // overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(tavi) : static_cast<uint64_t>(tavi);
  return engine::groupThousands(engine::formatTavi(magnitude, negative));
}

// "2026-01-14 13:45 UTC".
std::string fetchTimeText(std::chrono::system_clock::time_point time) {
  // The date-time separator at index 10 becomes a space, and the first 16 characters keep the
  // date, hours and minutes.
  std::string iso = isoUtc(time);
  iso[10] = ' ';
  return iso.substr(0, 16) + " UTC";
}

std::string changeText(double percent) {
  // Zero and positive changes get an explicit plus sign; negative ones carry the minus from
  // fixedDecimals.
  return (percent >= 0 ? "+" : "") + fixedDecimals(percent, 1) + " % over 24 h";
}

// The members of a transaction answer that the lookup line shows.
std::string transactionLine(const std::string& hash, const json& tx) {
  std::string line = "Transaction " + hash;
  // Only members present on the answer appear, in this fixed order, with non-string values shown
  // as JSON text.
  for (const char* field : {"block_hash", "timestamp_ms", "subnetwork", "mass", "payload_type", "model"}) {
    if (tx.is_object() && tx.contains(field)) line += std::string(", ") + field + ": " + text(tx, field);
  }
  return line;
}

std::string blockLine(const std::string& hash, const json& block) {
  // A missing timestamp reads as 0 and shows as the epoch.
  const int64_t ms = integer(block, "timestamp_ms");
  std::string time = isoUtc(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
  size_t parents = 0;
  // A missing or non-array parents member counts as 0 parents.
  if (block.is_object() && block.contains("parents") && block["parents"].is_array()) parents = block["parents"].size();
  return "Block " + hash + ": timestamp " + time + ", " + std::to_string(parents) + " parents";
}

// Runs every task at once and returns when all have finished.
boost::asio::awaitable<void> runAll(std::vector<std::function<boost::asio::awaitable<void>()>> tasks) {
  auto executor = co_await boost::asio::this_coro::executor;
  struct Pending {
    explicit Pending(const boost::asio::any_io_executor& e, size_t n) : left(n), done(e) {}
    size_t left;
    boost::asio::steady_timer done;
  };
  auto pending = std::make_shared<Pending>(executor, tasks.size());
  // With time_point::max the wait can end only through cancel().
  pending->done.expires_at(boost::asio::steady_timer::time_point::max());
  for (auto& task : tasks) {
    boost::asio::co_spawn(executor, task(), [pending](std::exception_ptr) {
      if (--pending->left == 0) pending->done.cancel();
    });
  }
  // The wait is skipped when nothing is outstanding, since a cancel issued with no pending wait
  // would not wake a later one.
  if (pending->left > 0) {
    boost::system::error_code ignored;
    // The operation_aborted error from cancel() is captured here instead of being thrown.
    co_await pending->done.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
  }
}

// Balance and inferences served of one address, read together.
boost::asio::awaitable<void> lookUpAddress(ChatExplorer& explorer, std::string address,
                                           std::vector<std::string>& lines) {
  // Both reads run concurrently and write to these locals by reference; runAll returns only after
  // both finish, so the references stay valid.
  std::optional<json> balance, served;
  auto readBalance = [&]() -> boost::asio::awaitable<void> {
    try {
      balance = co_await explorer.balance(address);
    } catch (const std::exception&) {
    }
  };
  auto readServed = [&]() -> boost::asio::awaitable<void> {
    try {
      served = co_await explorer.inferencesServed(address);
    } catch (const std::exception&) {
    }
  };
  std::vector<std::function<boost::asio::awaitable<void>()>> reads;
  reads.push_back(readBalance);
  reads.push_back(readServed);
  co_await runAll(std::move(reads));
  // A failed balance read reports the address as not found, even if the served read succeeded.
  if (!balance) {
    lines.push_back("Address " + address + ": not found by the explorer");
    co_return;
  }
  std::string line = "Address " + address + ": balance " + coinAmount(integer(*balance, "balance_tavi")) + " coins";
  // The served count is added only when that read succeeded and its answer has a served member.
  if (served && served->is_object() && served->contains("served")) line += ", inferences served: " + text(*served, "served");
  lines.push_back(std::move(line));
}

// A hash as a transaction, else as a block.
boost::asio::awaitable<void> lookUpHash(ChatExplorer& explorer, std::string hash, std::vector<std::string>& lines) {
  // The hash is tried as a transaction first; any exception falls through to the block lookup, and
  // only a second failure reports it as unknown.
  try {
    const json tx = co_await explorer.transaction(hash);
    lines.push_back(transactionLine(hash, tx));
    co_return;
  } catch (const std::exception&) {
  }
  try {
    const json block = co_await explorer.block(hash);
    lines.push_back(blockLine(hash, block));
  } catch (const std::exception&) {
    lines.push_back("Hash " + hash + ": not found by the explorer as a transaction or a block");
  }
}

}  // namespace

bool needsFacts(std::string_view message, const Exchange* previous) {
  // A message that names a topic word or contains a network address always needs facts.
  if (patterns().topic.matches(message) || networkAddressPattern().matches(message)) return true;
  if (!previous) return false;
  // A short follow-up takes on the previous question's topic, unless it names another asset or a
  // capital run that is not exempt.
  return countWords(trimText(message)) <= kShortFollowUpWords && !patterns().otherAsset.matches(message) &&
         !namesOtherTicker(message) && patterns().topic.matches(previous->question);
}

boost::asio::awaitable<LiveFacts> gatherLiveFacts(ChatExplorer& explorer, std::string message,
                                                  std::optional<json> providers, std::optional<json> info) {
  LiveFacts facts;
  // The fetch time is stamped before any fetch starts.
  facts.fetchedAt = std::chrono::system_clock::now();
  facts.info = std::move(info);
  facts.providers = std::move(providers);

  std::vector<std::function<boost::asio::awaitable<void>()>> tasks;
  // Info and providers passed in by the caller are reused; info is fetched only when it is absent,
  // and providers are never fetched here.
  if (!facts.info) {
    // The lambdas capture facts and explorer by reference; runAll is awaited before facts is
    // returned, so they never outlive either.
    tasks.push_back([&]() -> boost::asio::awaitable<void> {
      try {
        facts.info = co_await explorer.info();
      } catch (const std::exception&) {
      }
    });
  }
  tasks.push_back([&]() -> boost::asio::awaitable<void> {
    try {
      facts.market = co_await explorer.market();
    } catch (const std::exception&) {
    }
  });
  // distinctMatches deduplicates and caps the addresses and hashes. Each lookup appends its line
  // to facts.lookups as it finishes, so the lines follow completion order rather than message
  // order.
  for (const std::string& address : distinctMatches(networkAddressPattern(), message, kMaxAddressLookups)) {
    // std::ref passes explorer and the lookup list by reference, while the address is copied into
    // the bound call.
    tasks.push_back(std::bind(lookUpAddress, std::ref(explorer), address, std::ref(facts.lookups)));
  }
  for (const std::string& hash : distinctMatches(hashPattern(), message, kMaxHashLookups)) {
    tasks.push_back(std::bind(lookUpHash, std::ref(explorer), hash, std::ref(facts.lookups)));
  }
  co_await runAll(std::move(tasks));
  co_return facts;
}

std::string priceWords(double price) {
  // Keeps three significant digits, then drops trailing zeros and a trailing dot unless the text
  // is in exponent form; for example, 2.50 becomes 2.5 and 3.00 becomes 3.
  std::string p = significantDigits(price, 3);
  if (p.find('.') != std::string::npos && p.find('e') == std::string::npos) {
    while (p.ends_with('0')) p.pop_back();
    if (p.ends_with('.')) p.pop_back();
  }
  const std::string cents = significantDigits(price * 100, 2);
  // A price of a dollar or more gets no cent figure; from one cent upward a cent figure is added;
  // below one cent the text says so explicitly.
  if (price >= 1) return p + " US dollars";
  if (price >= 0.01) return p + " US dollars, about " + cents + " cents";
  return p + " US dollars, about " + cents + " US cents, which is less than one cent";
}

std::string hashrateText(double hashesPerSecond) {
  // The negated comparison also sends NaN to "0 H/s".
  if (!(hashesPerSecond > 0)) return "0 H/s";
  static constexpr const char* kUnits[] = {"H/s", "KH/s", "MH/s", "GH/s", "TH/s", "PH/s", "EH/s"};
  size_t unit = 0;
  double value = hashesPerSecond;
  // Divides by 1000 until the value is below 1000 or the largest unit is reached; for example,
  // 2,500,000 H/s becomes 2.50 MH/s.
  while (value >= 1000 && unit + 1 < std::size(kUnits)) {
    value /= 1000;
    ++unit;
  }
  return fixedDecimals(value, 2) + " " + kUnits[unit];
}

std::vector<std::string> liveLines(const LiveFacts& facts) {
  std::vector<std::string> lines;
  // The source host always comes from the mainnet web origin setting.
  const std::string host = engine::parseHttpUrl(build::kWebOriginMainnet).host;
  lines.push_back("Data fetched from " + host + " at " + fetchTimeText(facts.fetchedAt) + ".");
  bool testnet = false;
  if (facts.info) {
    const json& info = *facts.info;
    const std::string network = text(info, "network");
    // Once info is present, any network name other than "mainnet", including an empty or missing
    // one, is treated as testnet.
    testnet = network != "mainnet";
    if (testnet) {
      lines.push_back("These live numbers describe the public testnet (" + network +
                      "), not mainnet: testnet coins have no value and its supply, hashrate and miner counts are much "
                      "smaller than mainnet's.");
    }
    lines.push_back("Network " + network + ": DAA score " + groupDigits(integer(info, "last_daa_score")) +
                    ", hashrate " + hashrateText(number(info, "hashrate_hps")) + ", block reward " +
                    plainNumber(number(info, "block_reward_tvo")) + " coins, " +
                    groupDigits(integer(info, "total_blocks")) + " blocks, " + groupDigits(integer(info, "total_txs")) +
                    " transactions.");
    // mined_pct is a fraction scaled by 100, so 0.1234 shows as 12.34 %.
    lines.push_back("Supply: " + rounded(number(info, "total_supply_tvo")) + " coins in circulation after burns, " +
                    rounded(number(info, "burned_tvo")) + " coins burned so far, max supply " +
                    rounded(number(info, "max_supply_tvo")) + " coins (" +
                    fixedDecimals(number(info, "mined_pct") * 100, 2) + " % emitted). " +
                    rounded(number(info, "total_escrow_tvo")) + " coins locked in miner escrow. " +
                    groupDigits(integer(info, "total_real_inferences")) + " inferences served on-chain.");
  }
  // A missing market answer, or a price that is 0, negative or unreadable, leads to the no-price
  // line.
  const double price = facts.market ? number(*facts.market, "price_usd") : 0;
  if (price > 0) {
    const std::string change = changeText(number(*facts.market, "change_24h_pct"));
    // On testnet the mainnet price is still given, with an instruction not to value testnet coins,
    // and market cap and volume are left out.
    if (testnet) {
      lines.push_back("Market: one mainnet Tavro coin trades at about " + priceWords(price) + " (" + change +
                      "). Testnet coins have no price and no value: never give a price, a market cap or a dollar value "
                      "for testnet coins.");
    } else {
      lines.push_back("Market: one Tavro coin trades at " + priceWords(price) + " (" + change + "), market cap " +
                      rounded(number(*facts.market, "market_cap_usd")) + " USD, 24 h volume " +
                      rounded(number(*facts.market, "volume_24h_usd")) + " USD.");
    }
  } else {
    lines.push_back("Market: no live price available right now; do not quote one.");
  }
  if (facts.providers) {
    // Every tier is listed, even one with 0 miners.
    const auto counts = minerCountsByTier(*facts.providers);
    std::string list;
    for (size_t tier = 0; tier < kChatTierCount; ++tier) {
      if (tier) list += "; ";
      list += std::string(kTierDescriptions[tier]) + ": " + std::to_string(counts[tier]);
    }
    lines.push_back("Miners serving inference right now, by model: " + list + ".");
  }
  // Explorer lookups come last, one line each.
  for (const std::string& lookup : facts.lookups) lines.push_back("Explorer: " + lookup);
  return lines;
}

std::string buildFactsBlock(std::string_view message, const LiveFacts& facts, int64_t budgetBytes) {
  std::string live;
  // The core facts from the data file come first, one per line, followed by the live lines joined
  // as a bulleted list.
  for (const std::string& line : chatDataLines("core_facts.txt")) live += line + "\n";
  live += "\nLive data:\n";
  const std::vector<std::string> lines = liveLines(facts);
  for (size_t i = 0; i < lines.size(); ++i) live += (i ? "\n- " : "- ") + lines[i];
  live += "\n";

  // The header, the footer and the core and live lines are mandatory; if they alone exceed the
  // budget, the whole block is empty.
  const int64_t room = budgetBytes - static_cast<int64_t>(kHeader.size() + kFooter.size() + live.size());
  if (room < 0) return {};
  // Excerpts get what is left after the slack; for example, a budget of 6000 with 2500 fixed bytes
  // leaves 3500 - 64 = 3436 bytes.
  std::vector<KnowledgeSection> excerpts = findExcerpts(message, room - kExcerptSlack);
  // When the message matches no section, the single best section for "abstract" is used, so the
  // block still carries some whitepaper text when the budget allows.
  if (excerpts.empty()) excerpts = findExcerpts("abstract", room - kExcerptSlack, 1);
  std::string excerptSection;
  if (!excerpts.empty()) {
    excerptSection = "\nWhitepaper excerpts:\n";
    for (size_t i = 0; i < excerpts.size(); ++i) {
      if (i) excerptSection += "\n";
      excerptSection += "### " + excerpts[i].title + "\n" + excerpts[i].body + "\n";
    }
  }
  return std::string(kHeader) + live + excerptSection + std::string(kFooter);
}

}  // namespace tavro::chat
