// Routes the page's bridge messages to the engine channel and to the host's
// native commands, and pushes engine state snapshots to the page.
//
// Wire format (JSON text, the same in the window and the dev server):
//   page → native  {"id": <number>, "cmd": "<command>", "args": {...}}
//   native → page  {"id": <same>, "ok": true, "result": <json>}
//                  {"id": <same>, "ok": false, "error": "<message>", "kind": "<kind>"}
//   pushed         {"event": "state", "state": {...}}
// Every request gets exactly one answer. Malformed JSON, a missing or
// non-string "cmd", unknown commands, mistyped arguments and messages over
// 1 MiB are answered with an error (id null when it could not be read).
// The kind is one of engine::ErrorKind's names; a failure that is not ours
// is answered with a generic message of ours (see engine_error.h).
// Every command is checked against the calling window's grant before any
// handler runs. The bridge wipes its copies of a request (the text, the
// parsed arguments once an engine command is done, the result once it is
// text); the transport wipes the answer text once it is sent, and a host
// command whose arguments carry a secret wipes them itself (wipeJson).
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/engine_runtime.h"

namespace tavro::host {

class Bridge {
 public:
  // A native command. It answers by calling `resolve` or `reject` exactly
  // once, from any thread; later calls are ignored, and a command that drops
  // both without calling either is answered with an error.
  using HostCommand = std::function<void(nlohmann::json args, std::function<void(nlohmann::json)> resolve,
                                         std::function<void(std::string)> reject)>;

  static constexpr size_t kMaxMessageBytes = 1024 * 1024;
  static constexpr std::chrono::milliseconds kStatePushInterval{16};

  // `runtime` must outlive the bridge.
  explicit Bridge(engine::EngineRuntime& runtime);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Adds (or replaces) a native command. Host commands run on the thread
  // that called handleMessage(); a command that needs another thread (the
  // GTK main thread for a dialog) moves there itself.
  void registerHostCommand(std::string name, HostCommand command);

  // Handles one message from the window labelled `windowLabel`. `reply` is
  // called exactly once with the answer text, possibly from the engine
  // thread; the transport marshals it to its own thread. Never throws and
  // never blocks on engine work.
  void handleMessage(std::string windowLabel, std::string text, std::function<void(std::string)> reply);

  // Sends the current snapshot at once, then one after every engine change,
  // at most one per kStatePushInterval. Pushes come from the engine thread
  // and must not call the returned unsubscribe function; once that function
  // has returned no further push arrives.
  std::function<void()> watchState(std::function<void(std::string)> push);

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace tavro::host
