// The short search query that leaves the machine in clear for a message:
// the message cleaned of commands, openings and opinion tails, with the
// explicit request cut out, and with the previous question put in front of
// a follow-up that cannot stand alone. At most 200 UTF-16 units.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::chat {

inline constexpr size_t kQueryMaxUnits = 200;
inline constexpr size_t kPreviousQuestionUnits = 80;
inline constexpr size_t kOverlapUnits = 24;

// Cuts the search command, trims, collapses white space, removes an opening
// ("please", "tell me", "dis-moi", …) and an opinion tail ("what do you
// think", …), trims again.
std::string cleanQueryText(std::string_view text);

std::string buildSearchQuery(std::string_view message, const std::optional<std::string>& previousQuestion);

}  // namespace tavro::chat
