// Test helper: tavro-wallet-dev as a child process on a free port with its
// own data folder, stopped with SIGTERM.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tavro::host::testing {

class DevServerProcess {
 public:
  // Starts TAVRO_BIN_DIR/tavro-wallet-dev --port 0 --data-dir `dataDir` (a
  // fresh folder when empty) plus `extraArgs`, with `token` as
  // TAVRO_DEV_TOKEN, and reads its first line.
  explicit DevServerProcess(const std::string& token, const std::vector<std::string>& extraArgs = {},
                            std::filesystem::path dataDir = {});
  ~DevServerProcess();  // stops the server and removes its data folder
  DevServerProcess(const DevServerProcess&) = delete;
  DevServerProcess& operator=(const DevServerProcess&) = delete;

  // Sends `signal` and returns the exit status.
  int stop(int signal = SIGTERM);
  pid_t pid() const { return pid_; }

  uint16_t port() const { return port_; }
  const std::string& firstLine() const { return firstLine_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  FILE* stdout_ = nullptr;
  std::string firstLine_;
  uint16_t port_ = 0;
  std::filesystem::path dataDir_;
};

// What a program printed (stdout and stderr together) and how it ended.
struct ProgramRun {
  int status = -1;  // as waitpid reports it
  std::string output;
};

// Runs TAVRO_BIN_DIR/tavro-wallet-dev with exactly `args` until it exits;
// for starts that must be refused.
ProgramRun runDevServerToExit(const std::vector<std::string>& args);

}  // namespace tavro::host::testing
