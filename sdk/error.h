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

// A node call whose connection ended before its answer came: the node may
// have acted on it or not. Told apart by type, since by the time a caller
// looks the client may already be connected again.
class ConnectionLost : public Error {
 public:
  using Error::Error;
};

}  // namespace tavro
