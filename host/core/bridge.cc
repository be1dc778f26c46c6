/*
 * Parses each page message, checks it against the window's grant and sends it either to the static
 * engine command table, run as a coroutine on the engine runtime, or to a host command registered
 * at run time; each of these paths ends in exactly one call of the reply function. Shared state
 * lives in Core, held by shared_ptr so that callbacks posted to the engine thread keep it alive
 * or, through weak pointers, find that it is gone. The mutex guards host commands and watchers,
 * while the context pointer, the timer and the engine subscription are touched only on the engine
 * thread.
 */
#include "host/core/bridge.h"

#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <iostream>
#include <map>
#include <mutex>

#include "engine/support/engine_error.h"
#include "host/core/engine_channel.h"
#include "host/core/permissions.h"
#include "host/core/wiped_json.h"
#include "sdk/secure_memory.h"

namespace tavro::host {
namespace {

using nlohmann::json;

// Compact output with non-ASCII kept as UTF-8; with the replace handler, invalid bytes become
// U+FFFD instead of making dump throw.
std::string dumpJson(const json& value) {
  // Text from outside (file names, node answers) may hold invalid UTF-8.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Wipes the answer's copy of `result` (a phrase, say) once it is text; the
// text itself is wiped by the transport once sent.
std::string successText(const json& id, json result) {
  json answer = {{"id", id}, {"ok", true}, {"result", std::move(result)}};
  std::string text = dumpJson(answer);
  wipeJson(answer);
  wipeJson(result);  // in case the envelope took a copy
  return text;
}

std::string errorText(const json& id, const std::string& message, engine::ErrorKind kind) {
  return dumpJson({{"id", id}, {"ok", false}, {"error", message}, {"kind", engine::toString(kind)}});
}

// A malformed request, an unknown command or a mistyped argument.
std::string refusalText(const json& id, const std::string& message) {
  return errorText(id, message, engine::ErrorKind::InvalidInput);
}

// Logs a failure that is not ours to standard error, without its text.
engine::FailureAnswer describeHostFailure(std::exception_ptr error, const std::string& command) {
  // Passes a logger that writes each line to standard error; engine::describeFailure picks the
  // message and kind the page sees.
  return engine::describeFailure(error, command, [](const std::string& line) { std::cerr << line << std::endl; });
}

// Hands a host command's answer to the transport exactly once.
class ReplyOnce {
 public:
  ReplyOnce(json id, std::string command, std::function<void(std::string)> reply)
      : id_(std::move(id)), command_(std::move(command)), reply_(std::move(reply)) {}
  // Runs when the last resolve or reject closure holding this object is released; if neither was
  // called, the page still gets a Failed answer naming the command.
  ~ReplyOnce() {
    if (!sent_.exchange(true)) reply_(errorText(id_, "no answer from " + command_, engine::ErrorKind::Failed));
  }
  // exchange(true) lets only the first of resolve, reject or the destructor send, even when they
  // race on different threads.
  void resolve(const json& result) {
    if (!sent_.exchange(true)) reply_(successText(id_, result));
  }
  void reject(const std::string& message, engine::ErrorKind kind = engine::ErrorKind::Failed) {
    if (!sent_.exchange(true)) reply_(errorText(id_, message, kind));
  }

 private:
  json id_;
  std::string command_;
  std::function<void(std::string)> reply_;
  std::atomic<bool> sent_{false};
};

}  // namespace

struct Bridge::Core : std::enable_shared_from_this<Core> {
  // The timer is bound to the runtime's executor, so its handler runs on the engine thread.
  explicit Core(engine::EngineRuntime& runtime) : runtime(runtime), pushTimer(runtime.executor()) {}

  engine::EngineRuntime& runtime;
  CommandContext* context = nullptr;  // engine thread only; set first thing there

  std::mutex mutex;  // guards the two maps below
  std::map<std::string, HostCommand, std::less<>> hostCommands;
  // Keyed by ids from nextWatcherId, which are never reused, so an old unsubscribe cannot remove a
  // later watcher.
  std::map<uint64_t, std::function<void(std::string)>> watchers;
  uint64_t nextWatcherId = 0;

  // Engine thread only.
  boost::asio::steady_timer pushTimer;
  // True from the moment the timer is armed until its handler runs; engine changes in between arm
  // no second timer.
  bool pushScheduled = false;
  std::function<void()> unsubscribeEngine;

  std::string stateText() { return dumpJson({{"event", "state"}, {"state", stateSnapshot(*context)}}); }

  // After an engine change: one push per interval at most, carrying the
  // state as it is when the push goes out.
  void schedulePush() {
    if (pushScheduled) return;
    pushScheduled = true;
    pushTimer.expires_after(kStatePushInterval);
    // Holds only a weak pointer, so a timer that fires after Core is gone, or that ~Bridge
    // cancelled (error set), does nothing.
    pushTimer.async_wait([weak = weak_from_this()](boost::system::error_code error) {
      auto self = weak.lock();
      if (!self || error) return;
      // Cleared first, so the next engine change arms a new timer. Example: changes at 0, 5 and 10
      // ms give one push at about 16 ms; a change at 20 ms gives another at about 36 ms.
      self->pushScheduled = false;
      std::string text = self->stateText();
      std::lock_guard guard(self->mutex);
      // Watchers run with the mutex held; a push that called its own unsubscribe function would
      // lock it a second time, which is why the header forbids that.
      for (auto& [id, push] : self->watchers) push(text);
    });
  }
};

Bridge::Bridge(engine::EngineRuntime& runtime) : core_(std::make_shared<Core>(runtime)) {
  // The context and the subscription are set up on the engine thread, where commandContextOf must
  // run; core is captured strongly so Core outlives the post.
  runtime.post([core = core_] {
    core->context = &commandContextOf(core->runtime);
    core->unsubscribeEngine = core->runtime.engine().subscribe([weak = std::weak_ptr<Core>(core)] {
      if (auto self = weak.lock()) self->schedulePush();
    });
  });
}

Bridge::~Bridge() {
  {
    // Cleared under the mutex, so no push is delivered once the destructor returns, even though
    // the timer is cancelled only later on the engine thread.
    std::lock_guard guard(core_->mutex);
    core_->watchers.clear();
  }
  // Unsubscribing and cancelling belong on the engine thread; the captured shared_ptr keeps Core
  // alive until this task has run.
  core_->runtime.post([core = core_] {
    if (core->unsubscribeEngine) core->unsubscribeEngine();
    core->pushTimer.cancel();
  });
}

void Bridge::registerHostCommand(std::string name, HostCommand command) {
  std::lock_guard guard(core_->mutex);
  core_->hostCommands[std::move(name)] = std::move(command);
}

void Bridge::handleMessage(std::string windowLabel, std::string text, std::function<void(std::string)> reply) {
  // Oversized text is never parsed; with exceptions off, bad JSON yields a discarded value instead
  // of a throw.
  const bool tooLarge = text.size() > kMaxMessageBytes;
  json parsed = tooLarge ? json(json::value_t::discarded) : json::parse(text, nullptr, /*allow_exceptions=*/false);
  // The request may carry a password or a phrase: no copy outlives its use.
  sdk::secureWipe(text);
  // WipedJson wipes the parsed request when this function returns, whichever path it takes.
  WipedJson wipedRequest(std::move(parsed));
  json& request = wipedRequest.get();
  if (tooLarge) {
    reply(refusalText(nullptr, "message too large (over 1 MiB)"));
    return;
  }
  if (request.is_discarded() || !request.is_object()) {
    reply(refusalText(nullptr, "malformed message"));
    return;
  }
  auto idIt = request.find("id");
  // Until an id is read, refusals carry a null id; from here on they echo the page's id. String
  // and other non-number ids are refused.
  if (idIt == request.end() || !idIt->is_number()) {
    reply(refusalText(nullptr, "request id must be a number"));
    return;
  }
  json id = *idIt;
  auto cmdIt = request.find("cmd");
  if (cmdIt == request.end() || !cmdIt->is_string()) {
    reply(refusalText(id, "command must be a string"));
    return;
  }
  std::string command = cmdIt->get<std::string>();
  WipedJson args(json::object());
  // A missing or null "args" counts as an empty object; any other non-object value is refused.
  if (auto argsIt = request.find("args"); argsIt != request.end() && !argsIt->is_null()) {
    if (!argsIt->is_object()) {
      reply(refusalText(id, "arguments must be an object"));
      return;
    }
    args.get() = std::move(*argsIt);
  }
  // Checked before either table is searched, so a refused command never reaches a handler.
  if (!isCommandGranted(windowLabel, command)) {
    reply(errorText(id, commandRefusedMessage(command), engine::ErrorKind::NotPermitted));
    return;
  }

  const auto& commands = engineCommands();
  // Engine commands are looked up first, so a host command registered under the same name is never
  // reached.
  if (auto engineCommand = commands.find(command); engineCommand != commands.end()) {
    const EngineCommand& handler = engineCommand->second;
    // The table is a function-local static that lives for the whole program, so the handler is
    // held by reference; args moves into the closure and is wiped when the closure is destroyed.
    core_->runtime.spawn<json>(
        [&handler, core = core_, args = std::move(args)](engine::WalletEngine&) {
          return handler(*core->context, args.get());
        },
        [core = core_, id, command, reply = std::move(reply)](std::exception_ptr error, json result) {
          if (!error) {
            reply(successText(id, std::move(result)));
            return;
          }
          engine::FailureAnswer answer = core->runtime.engine().describeFailure(error, command);
          reply(errorText(id, answer.message, answer.kind));
        });
    return;
  }

  HostCommand hostCommand;
  {
    // Copied under the lock and run after it is released, so a command may register others without
    // deadlocking, and a concurrent replacement does not affect the one already running.
    std::lock_guard guard(core_->mutex);
    if (auto it = core_->hostCommands.find(command); it != core_->hostCommands.end()) hostCommand = it->second;
  }
  if (!hostCommand) {
    reply(refusalText(id, "unknown command: " + command));
    return;
  }
  // Shared by both closures; if the command drops them without calling either, ~ReplyOnce sends
  // the failure answer.
  auto answer = std::make_shared<ReplyOnce>(id, command, std::move(reply));
  try {
    hostCommand(
        std::move(args.get()), [answer](json result) { answer->resolve(result); },
        [answer](std::string message) { answer->reject(message); });
  } catch (...) {
    engine::FailureAnswer failure = describeHostFailure(std::current_exception(), command);
    answer->reject(failure.message, failure.kind);
  }
}

std::function<void()> Bridge::watchState(std::function<void(std::string)> push) {
  uint64_t id;
  {
    std::lock_guard guard(core_->mutex);
    // Registered before the snapshot is posted, so the snapshot finds the entry unless unsubscribe
    // has run first.
    id = core_->nextWatcherId++;
    core_->watchers.emplace(id, std::move(push));
  }
  // The first snapshot is built on the engine thread, where the context lives, and is sent only if
  // the watcher is still registered.
  core_->runtime.post([core = core_, id] {
    std::string text = core->stateText();
    std::lock_guard guard(core->mutex);
    if (auto it = core->watchers.find(id); it != core->watchers.end()) it->second(text);
  });
  // Holds a weak pointer, so calling the unsubscribe function after the bridge is destroyed does
  // nothing.
  return [weak = std::weak_ptr<Core>(core_), id] {
    if (auto core = weak.lock()) {
      std::lock_guard guard(core->mutex);
      core->watchers.erase(id);
    }
  };
}

}  // namespace tavro::host
