/*
 * Names error kinds for the bridge, sorts exceptions into kinds, and builds the log line for a
 * failure that is not ours from the exception's type only.
 */
#include "engine/support/engine_error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tavro::engine {
namespace {

std::string demangled(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns malloc'd memory, hence std::free; on failure status is nonzero and the
  // mangled name is used.
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

const char* toString(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Locked: return "locked";
    case ErrorKind::NotOpen: return "not_open";
    case ErrorKind::NotConnected: return "not_connected";
    case ErrorKind::NotSynced: return "not_synced";
    case ErrorKind::Busy: return "busy";
    case ErrorKind::InvalidInput: return "invalid_input";
    case ErrorKind::NotPermitted: return "not_permitted";
    case ErrorKind::WrongPassword: return "wrong_password";
    case ErrorKind::NotFound: return "not_found";
    case ErrorKind::NodeRefused: return "node_refused";
    case ErrorKind::Timeout: return "timeout";
    case ErrorKind::OutcomeUnknown: return "outcome_unknown";
    case ErrorKind::FeeAboveCap: return "fee_above_cap";
    case ErrorKind::Storage: return "storage";
    case ErrorKind::Failed: return "failed";
    case ErrorKind::Internal: return "internal";
  }
  // Reached only for a value outside the enumerators, which then reads as "internal".
  return "internal";
}

ErrorKind kindOf(const std::exception& failure) {
  // EngineError derives from Error, so it is tested first; otherwise every engine error would read
  // as Failed.
  if (const auto* engineError = dynamic_cast<const EngineError*>(&failure)) return engineError->kind();
  if (dynamic_cast<const Error*>(&failure)) return ErrorKind::Failed;
  return ErrorKind::Internal;
}

std::string internalFailureLine(std::string_view operation, const std::exception* failure) {
  // A null failure comes from a catch(...); what() is never included.
  std::string type = failure ? demangled(typeid(*failure)) : std::string("unknown exception");
  return "[wallet] unexpected failure in " + std::string(operation) + " (" + type + ")";
}

}  // namespace tavro::engine
