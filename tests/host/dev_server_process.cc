#include "host/dev_server_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

namespace tavro::host::testing {

DevServerProcess::DevServerProcess(const std::string& token, const std::vector<std::string>& extraArgs) {
  std::random_device random;
  dataDir_ = std::filesystem::temp_directory_path() / ("tavro-dev-test-" + std::to_string(random()));
  std::vector<std::string> args{std::string(TAVRO_BIN_DIR) + "/tavro-wallet-dev", "--port", "0", "--data-dir",
                                dataDir_.string(), "--token", token};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  stdout_ = fdopen(out[0], "r");
  char line[512] = {};
  if (!std::fgets(line, sizeof line, stdout_)) throw std::runtime_error("no output from " + args[0]);
  firstLine_ = line;
  port_ = static_cast<uint16_t>(std::stoi(firstLine_.substr(firstLine_.rfind(':') + 1)));
}

DevServerProcess::~DevServerProcess() {
  if (pid_ > 0) stop();
  if (stdout_) std::fclose(stdout_);
  std::error_code ignored;
  std::filesystem::remove_all(dataDir_, ignored);
}

int DevServerProcess::stop() {
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

}  // namespace tavro::host::testing
