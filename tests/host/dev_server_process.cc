/*
 * Starts the tavro-wallet-dev binary as a child process for tests, in two ways. DevServerProcess
 * forks and gives the child its token through the environment. It reads the child's first stdout
 * line to learn the port, then owns the process and the data folder until stop() or destruction.
 * runDevServerToExit instead sends stdout and stderr into one pipe, reads until the pipe closes
 * and then collects the exit status; it serves starts that are expected to fail.
 */
#include "host/dev_server_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string_view>
#include <stdexcept>

namespace tavro::host::testing {

DevServerProcess::DevServerProcess(const std::string& token, const std::vector<std::string>& extraArgs,
                                   std::filesystem::path dataDir)
    : dataDir_(std::move(dataDir)) {
  std::random_device random;
  // With no folder given, a random suffix keeps concurrent servers off each other's data folder.
  if (dataDir_.empty()) dataDir_ = std::filesystem::temp_directory_path() / ("tavro-dev-test-" + std::to_string(random()));
  // Port 0 lets the program choose a free port; the constructor learns which one from the first
  // output line.
  std::vector<std::string> args{std::string(TAVRO_BIN_DIR) + "/tavro-wallet-dev", "--port", "0", "--data-dir",
                                dataDir_.string()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The token reaches the child only through its environment. Any inherited TAVRO_DEV_TOKEN is
  // dropped, so the child sees exactly one, the given token, while every other variable is passed
  // on.
  std::vector<std::string> environment{"TAVRO_DEV_TOKEN=" + token};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).rfind("TAVRO_DEV_TOKEN=", 0) != 0) environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // argv and envp are built before fork, so the child only has to redirect stdout and exec.
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    // A test that dies (a sanitizer's abort) takes its child with it, so
    // the runner sees the end of its output at once.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit ends the child without running the parent's copied
    // destructors or exit handlers.
    _exit(127);
  }
  // The parent closes its write end so that fgets sees end of file if the child exits without
  // printing.
  close(out[1]);
  stdout_ = fdopen(out[0], "r");
  char line[512] = {};
  if (!std::fgets(line, sizeof line, stdout_)) throw std::runtime_error("no output from " + args[0]);
  firstLine_ = line;
  port_ = static_cast<uint16_t>(std::stoi(firstLine_.substr(firstLine_.rfind(':') + 1)));
}

// pid_ is -1 after an explicit stop(), so the process is not signalled or waited for twice.
DevServerProcess::~DevServerProcess() {
  if (pid_ > 0) stop();
  if (stdout_) std::fclose(stdout_);
  std::error_code ignored;
  std::filesystem::remove_all(dataDir_, ignored);
}

// Blocks until the child ends and returns the raw waitpid status, to be read with WIFEXITED,
// WEXITSTATUS or WIFSIGNALED.
int DevServerProcess::stop(int signal) {
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

// Unlike DevServerProcess, the child keeps the test's own environment and gets no token. It also
// gets no --port or --data-dir, so `args` alone decides what it is started with.
ProgramRun runDevServerToExit(const std::vector<std::string>& args) {
  std::vector<std::string> command{std::string(TAVRO_BIN_DIR) + "/tavro-wallet-dev"};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    // stderr goes into the same pipe as stdout, so error messages land in run.output in the order
    // they were written.
    dup2(out[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  ProgramRun run;
  char chunk[4096];
  // Reads until end of file, which comes once the child's copies of the write end close. Only then
  // does it reap the child, so output that fills the pipe cannot block it.
  for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) run.output.append(chunk, static_cast<size_t>(got));
  close(out[0]);
  waitpid(pid, &run.status, 0);
  return run;
}

}  // namespace tavro::host::testing
