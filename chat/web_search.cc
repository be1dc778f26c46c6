/*
 * Turns a typed message into a relay search and the relay's answer into the prompt's web block.
 * searchWeb builds the query, fetches the relay URL and hands the status and body to
 * parseRelayAnswer. That function throws on a non-2xx status and otherwise fills a
 * WebSearchResult. buildWebBlock renders the result: a header with the fetch date, time and query,
 * then numbered entries while they fit the byte budget. Each entry's number is its position in the
 * returned sources.
 */
#include "chat/web_search.h"

#include <nlohmann/json.hpp>

#include <ctime>

#include "chat/search_query.h"
#include "sdk/error.h"

namespace tavro::chat {
namespace {

using nlohmann::json;

// The block's header around its three values: the fetch date, the fetch
// time and the query.
constexpr std::string_view kHeaderStart = "WEB SEARCH RESULTS — today is ";
constexpr std::string_view kHeaderAfterDate = ". Fetched at ";
constexpr std::string_view kHeaderAfterTime = " for the query \"";
constexpr std::string_view kHeaderEnd =
    "\". They are more current than your training data: prefer them for anything recent, factual or numeric; the "
    "date line above already answers questions about today. Cite a result as [n] right after the fact it supports. "
    "Dates and years must come from the results, copied exactly; never shift a year from memory. If they do not "
    "cover the question, say so instead of guessing. Use only names, titles, numbers, dates and acronyms that "
    "appear in these results or in the conversation: never add people, positions, figures or acronym expansions "
    "from memory.\n\n";

// Absent members and non-string values both read as empty, so a malformed entry never makes get
// throw.
std::string textMember(const json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "Tue, 14 Jan 2026 (2026-01-14)" from the first 10 characters of an ISO
// time; the weekday needs a valid date, else only the bracket is known.
std::string fetchDate(std::string_view fetchedAt) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string day(fetchedAt.substr(0, 10));
  int y = 0, m = 0, d = 0;
  // The first 10 characters must scan as three numbers. date.ok() then rejects values such as
  // month 13 or day 31 of April, leaving only the bracketed text.
  if (day.size() == 10 && std::sscanf(day.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3) {
    const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                           std::chrono::day(static_cast<unsigned>(d))};
    if (date.ok()) {
      const std::chrono::weekday weekday{std::chrono::sys_days(date)};
      char text[40];
      // c_encoding gives 0 for Sunday, matching kDays; m lies in 1–12 here because date.ok()
      // passed.
      std::snprintf(text, sizeof text, "%s, %02d %s %04d", kDays[weekday.c_encoding()], d, kMonths[m - 1], y);
      return std::string(text) + " (" + day + ")";
    }
  }
  return "(" + day + ")";
}

// `fetchedAt` without a milliseconds part just before its final "Z".
std::string fetchTime(std::string_view fetchedAt) {
  // The part is dropped only when a dot is followed by at least one character, and those
  // characters are all digits up to the Z. "T13:45:30.123Z" becomes "T13:45:30Z", while ".12aZ" or
  // a time without a dot comes back unchanged.
  if (!fetchedAt.ends_with('Z')) return std::string(fetchedAt);
  size_t dot = fetchedAt.rfind('.');
  if (dot == std::string_view::npos || dot + 2 > fetchedAt.size() - 1) return std::string(fetchedAt);
  for (size_t i = dot + 1; i + 1 < fetchedAt.size(); ++i) {
    if (fetchedAt[i] < '0' || fetchedAt[i] > '9') return std::string(fetchedAt);
  }
  return std::string(fetchedAt.substr(0, dot)) + "Z";
}

}  // namespace

std::string isoUtc(std::chrono::system_clock::time_point time) {
  // Seconds and the .mmm part both come from one millisecond count; gmtime_r fills the UTC fields
  // into local storage.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

std::string searchRelayUrl(std::string_view relayOrigin, std::string_view query) {
  return std::string(relayOrigin) + "/web/search?q=" + engine::percentEncodePathSegment(query);
}

WebSearchResult parseRelayAnswer(unsigned status, std::string_view body, std::string query,
                                 std::chrono::system_clock::time_point now) {
  json parsed = json::parse(body, nullptr, false);
  // A body that fails to parse yields a discarded value, and any non-object is replaced by {} so
  // the lookups below need no type checks.
  if (!parsed.is_object()) parsed = json::object();
  if (status < 200 || status > 299) {
    const std::string error = textMember(parsed, "error");
    throw Error(error.empty() ? "search relay " + std::to_string(status) : error);
  }
  WebSearchResult result;
  result.query = std::move(query);
  result.fetchedAt = textMember(parsed, "fetchedAt");
  if (result.fetchedAt.empty()) result.fetchedAt = isoUtc(now);
  if (auto it = parsed.find("results"); it != parsed.end() && it->is_array()) {
    for (const json& entry : *it) {
      if (!entry.is_object()) continue;
      result.results.push_back({textMember(entry, "title"), textMember(entry, "url"), textMember(entry, "snippet")});
    }
  }
  return result;
}

boost::asio::awaitable<WebSearchResult> searchWeb(engine::HttpGet get, std::string relayOrigin, std::string message,
                                                  std::optional<std::string> previousQuestion) {
  std::string query = buildSearchQuery(message, previousQuestion);
  engine::HttpResponse response = co_await get(searchRelayUrl(relayOrigin, query), kSearchRelayTimeout);
  co_return parseRelayAnswer(response.status, response.body, std::move(query), std::chrono::system_clock::now());
}

WebBlock buildWebBlock(const WebSearchResult& result, size_t budgetBytes) {
  std::string query = result.query;
  for (char& c : query) {
    // Double quotes become single quotes so the query cannot close the header's quoted query
    // early.
    if (c == '"') c = '\'';
  }
  std::string block = std::string(kHeaderStart) + fetchDate(result.fetchedAt) + std::string(kHeaderAfterDate) +
                      fetchTime(result.fetchedAt) + std::string(kHeaderAfterTime) + query + std::string(kHeaderEnd);

  WebBlock out;
  for (const WebResult& item : result.results) {
    const std::string entry = "[" + std::to_string(out.sources.size() + 1) + "] " + item.title + "\n" + item.url +
                              "\n" + item.snippet + "\n\n";
    // The extra 1 reserves the final line break added below, so the finished text stays within
    // budgetBytes. The first entry that does not fit ends the loop, so later, shorter entries are
    // not tried.
    if (block.size() + entry.size() + 1 > budgetBytes) break;
    block += entry;
    out.sources.push_back({item.title, item.url});
  }
  // If not even the first entry fits, the header alone is not returned: the block is empty and has
  // no sources.
  if (out.sources.empty()) return {};
  out.text = block + "\n";
  return out;
}

}  // namespace tavro::chat
