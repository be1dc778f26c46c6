// Failures the engine reports to the screens: a user-facing message and a
// kind, so a screen can react to "locked" or "busy" without reading text.
//
// Every failure of our own code is a tavro::Error whose what() is the
// message shown as it stands. An EngineError adds its kind; an Error without
// one (the chain SDK's) is of kind Failed. Anything else (a library's own
// exception) never reaches the user: describeFailure() turns it into a
// generic message of ours.
#pragma once

#include <array>
#include <exception>
#include <string>
#include <string_view>

#include "sdk/error.h"

namespace tavro::engine {

enum class ErrorKind {
  Locked,          // no wallet open, or no signing secret held
  NotOpen,         // the SDK or the wallet file is not ready for the call
  NotConnected,    // the node or a web service could not be reached
  NotSynced,       // the node is connected but not synced
  Busy,            // another transaction or consolidation is in progress
  InvalidInput,    // an argument, amount, address or text the user gave
  NotPermitted,    // the calling window may not use the command
  WrongPassword,   // the password does not open the wallet or its secrets
  NotFound,        // the wallet, coin, address or record asked for is absent
  NodeRefused,     // the node answered with a refusal
  Timeout,         // no answer in the time allowed
  OutcomeUnknown,  // a submission whose answer was lost; it may be on chain
  FeeAboveCap,     // the fee is now above the one the user confirmed
  Storage,         // local storage or a file could not be read or written
  Failed,          // our own failure without a finer kind; the message says why
  Internal,        // not ours: a library failed in a way we did not foresee
};

inline constexpr std::array kEveryErrorKind = {
    ErrorKind::Locked,        ErrorKind::NotOpen,      ErrorKind::NotConnected, ErrorKind::NotSynced,
    ErrorKind::Busy,          ErrorKind::InvalidInput, ErrorKind::NotPermitted, ErrorKind::WrongPassword,
    ErrorKind::NotFound,      ErrorKind::NodeRefused,  ErrorKind::Timeout,      ErrorKind::OutcomeUnknown,
    ErrorKind::FeeAboveCap,   ErrorKind::Storage,      ErrorKind::Failed,       ErrorKind::Internal,
};

// The kind's name on the bridge: "locked", "not_open", ..., "internal".
const char* toString(ErrorKind kind);

// One user-facing text with its kind, defined once in messages.h.
struct Message {
  ErrorKind kind;
  const char* text;
};

class EngineError : public Error {
 public:
  EngineError(ErrorKind kind, const std::string& message) : Error(message), kind_(kind) {}
  explicit EngineError(const Message& message) : EngineError(message.kind, message.text) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// The kind of a failure: an EngineError's own, Failed for another
// tavro::Error, Internal for anything else.
ErrorKind kindOf(const std::exception& failure);

// What the user is told about a failure.
struct FailureAnswer {
  ErrorKind kind;
  std::string message;
};

// Our failures keep their message and kind. Any other exception becomes
// kInternalFailure, and `logInternal` receives a "[wallet]" line naming
// `operation` and the exception's type only: a library's text may quote
// the data it choked on, which can be a secret.
template <typename Log>
FailureAnswer describeFailure(std::exception_ptr failure, std::string_view operation, Log&& logInternal);

// The generic message of a failure that is not ours.
inline constexpr Message kInternalFailure{ErrorKind::Internal,
                                          "Something went wrong inside the wallet. Please try again."};

// "[wallet] unexpected failure in {operation} ({type})".
std::string internalFailureLine(std::string_view operation, const std::exception* failure);

template <typename Log>
FailureAnswer describeFailure(std::exception_ptr failure, std::string_view operation, Log&& logInternal) {
  try {
    std::rethrow_exception(failure);
  } catch (const Error& ours) {
    return {kindOf(ours), ours.what()};
  } catch (const std::exception& other) {
    logInternal(internalFailureLine(operation, &other));
  } catch (...) {
    logInternal(internalFailureLine(operation, nullptr));
  }
  return {kInternalFailure.kind, kInternalFailure.text};
}

}  // namespace tavro::engine
