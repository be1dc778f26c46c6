// tavro-devnet: a local Tavro network for tests, benchmarks and demos.
//
// Its controls (/devnet/...) and faucet form need the token printed on the
// ready line; TAVRO_DEVNET_TOKEN chooses it, else it is random per run.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "devnet/control_guard.h"
#include "devnet/node.h"
#include "devnet/options.h"
#include "sdk/error.h"

int main(int argc, char** argv) {
  using namespace tavro::devnet;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  DevnetOptions options;
  try {
    options = parseCommandLine(args);
    options.controlToken = controlToken(std::getenv("TAVRO_DEVNET_TOKEN"));
  } catch (const tavro::Error& e) {
    std::cerr << e.what() << std::endl;
    return 2;
  }
  try {
    boost::asio::io_context io(1);
    Node node(io, options);
    node.start();
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) {
      node.stop();
      io.stop();
    });
    std::cout << "devnet ready rpc=ws://127.0.0.1:" << node.rpcPort()
              << " http=http://127.0.0.1:" << node.httpPort() << " token=" << options.controlToken << std::endl;
    io.run();
  } catch (const std::exception& e) {
    std::cerr << "tavro-devnet: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
