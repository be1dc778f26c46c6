// Failures that carry the message a user is shown.
#pragma once

#include <stdexcept>
#include <string>

namespace tavro {

// Every failure of our code is an Error whose what() is the user-facing
// message, quoted exactly where a Part fixes it. Callers either pass it on
// unchanged or prefix it (e.g. with a transaction stage name).
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tavro
