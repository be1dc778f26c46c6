/*
 * Builds the conversation part of a prompt from answered exchanges under a byte budget.
 * exchangesOf picks the answered messages. fitHistory walks them from newest to oldest, rendering
 * each and subtracting its size from the room left after the header, the footer and the new
 * message.
 */
#include "chat/history_fit.h"

#include <deque>

#include "chat/text_units.h"

namespace tavro::chat {
namespace {

std::string render(std::string_view question, std::string_view answer) {
  std::string out;
  out.reserve(question.size() + answer.size() + 21);
  out.append("User: ").append(question).append("\nAssistant: ").append(answer).append("\n\n");
  return out;
}

}  // namespace

std::vector<Exchange> exchangesOf(const ChatConversation& conversation) {
  std::vector<Exchange> out;
  for (const ChatMessage& message : conversation.messages) {
    if (message.status == kStatusAnswered && message.answer && !message.answer->empty()) {
      out.push_back({message.question, *message.answer});
    }
  }
  return out;
}

FittedHistory fitHistory(std::span<const Exchange> exchanges, std::string_view message, int64_t budgetBytes,
                         bool continuation) {
  // Room can start negative, for example with a very long message; then no exchange fits or can be
  // cut, and only the message is returned.
  int64_t room = budgetBytes - static_cast<int64_t>(kHistoryHeader.size()) -
                 static_cast<int64_t>(kHistoryFooter.size()) - static_cast<int64_t>(message.size());
  std::deque<std::string> taken;
  // Walks from the newest exchange back; push_front keeps the taken exchanges in chronological
  // order.
  for (size_t i = exchanges.size(); i-- > 0;) {
    const Exchange& exchange = exchanges[i];
    std::string whole = render(exchange.question, exchange.answer);
    if (static_cast<int64_t>(whole.size()) <= room) {
      room -= static_cast<int64_t>(whole.size());
      taken.push_front(std::move(whole));
      continue;
    }
    // Bytes left for the cut answer after the question's labels and the 6-byte marker; for
    // example, a room of 400 with a 100-byte empty-answer render leaves 400 - 100 - 6 = 294, which
    // is enough to cut.
    const int64_t cut = room - static_cast<int64_t>(render(exchange.question, "").size()) -
                        static_cast<int64_t>(kHistoryMarker.size());
    if (cut >= kShortestCutAnswer) {
      const bool keepEnd = continuation && i + 1 == exchanges.size();
      const std::string answer =
          keepEnd ? std::string(kHistoryMarkerFront) + std::string(utf8SuffixWithin(exchange.answer, cut))
                  : std::string(utf8PrefixWithin(exchange.answer, cut)) + std::string(kHistoryMarker);
      taken.push_front(render(exchange.question, answer));
    }
    // Whether or not it was cut, the first exchange that does not fit whole ends the walk.
    break;
  }
  if (taken.empty()) return {std::string(message), 0};
  std::string prompt(kHistoryHeader);
  for (const std::string& part : taken) prompt += part;
  prompt.append(kHistoryFooter).append(message);
  return {std::move(prompt), taken.size()};
}

}  // namespace tavro::chat
