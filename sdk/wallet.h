// The SDK wallet: the encrypted wallet file ("main"), its accounts, and the
// tracking of an activated account's coins through one node connection.
//
// Every asynchronous operation runs on the io_context the wallet was created
// with and fails by throwing tavro::Error with a message text. Operations that
// take `walletSecret` check it and fail on a wrong password.
//
// Pass the argument structs as named variables inside coroutines
// (`WalletOpenArgs args{...}; co_await w.walletOpen(std::move(args));`):
// g++ 12 destroys a braced temporary in a co_await expression twice.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/types.h"

namespace tavro::sdk {

class RpcClient;

struct WalletOptions {
  bool resident = false;
  std::string networkId;  // "mainnet", "testnet-10", "devnet", ...
  std::string url;        // node endpoint, "ws://host:port" or "wss://host:port"
  std::filesystem::path dataDir;  // folder that holds the wallet file
  // Argon2id cost for files this wallet writes; the defaults are the
  // documented production cost. Tests may lower it; the cost of an existing
  // file is read from its header.
  uint64_t kdfOpsLimit = 0;  // 0: production default
  size_t kdfMemLimit = 0;    // 0: production default
};

struct AccountDescriptor {
  std::string accountId;
  std::string accountName;
  std::string receiveAddress;
  std::string changeAddress;
  std::vector<std::string> addresses;
  std::vector<std::string> prvKeyDataIds;  // the first is the account's key data
  bool operator==(const AccountDescriptor&) const = default;
};

// One wallet event: "connect", "disconnect", "sync-state", "server-status",
// "balance", "error", or others that are only counted.
struct WalletEvent {
  std::string type;
  nlohmann::json data;
};
using WalletEventListener = std::function<void(const WalletEvent&)>;

struct WalletCreateArgs {
  std::string walletSecret;
  std::string filename = "main";
  std::string title = "Tavro";
};
struct PrvKeyDataCreateArgs {
  std::string walletSecret;
  std::string kind = "mnemonic";
  std::string mnemonic;
  std::string name;
};
struct AccountsCreateArgs {
  std::string walletSecret;
  std::string type = "bip32";
  std::string accountName;
  std::string prvKeyDataId;
};
struct WalletOpenArgs {
  std::string walletSecret;
  std::string filename = "main";
  bool accountDescriptors = true;
};
enum class NewAddressKind { Receive, Change };

class Wallet {
 public:
  virtual ~Wallet() = default;

  // Makes a wallet bound to one node endpoint; no I/O happens yet. Throws
  // tavro::Error on an unusable url or an empty data folder.
  static std::unique_ptr<Wallet> create(boost::asio::any_io_executor executor,
                                        WalletOptions options);

  virtual boost::asio::awaitable<bool> exists(std::string filename) = 0;
  virtual boost::asio::awaitable<void> walletCreate(WalletCreateArgs args) = 0;
  // Returns the new key data's prvKeyDataId.
  virtual boost::asio::awaitable<std::string> prvKeyDataCreate(PrvKeyDataCreateArgs args) = 0;
  virtual boost::asio::awaitable<AccountDescriptor> accountsCreate(AccountsCreateArgs args) = 0;
  virtual boost::asio::awaitable<std::vector<AccountDescriptor>> walletOpen(WalletOpenArgs args) = 0;
  virtual boost::asio::awaitable<std::vector<AccountDescriptor>> accountsEnumerate() = 0;
  virtual boost::asio::awaitable<void> accountsActivate(std::vector<std::string> accountIds) = 0;
  virtual boost::asio::awaitable<std::string> accountsCreateNewAddress(std::string accountId,
                                                                       NewAddressKind kind) = 0;
  virtual boost::asio::awaitable<std::vector<UtxoEntry>> accountsGetUtxos(
      std::string accountId, std::vector<std::string> addresses) = 0;
  virtual boost::asio::awaitable<void> walletChangeSecret(std::string oldWalletSecret,
                                                          std::string newWalletSecret) = 0;
  // The whole wallet file as hexadecimal text.
  virtual boost::asio::awaitable<std::string> walletExport(std::string walletSecret,
                                                           bool includeTransactions) = 0;
  virtual boost::asio::awaitable<void> walletImport(std::string walletSecret,
                                                    std::string walletData) = 0;
  // The node's fee-rate estimate, passed on unchanged.
  virtual boost::asio::awaitable<nlohmann::json> feeRateEstimate() = 0;

  // Resolves once connected when blockAsyncConnect is true.
  virtual boost::asio::awaitable<void> connect(bool blockAsyncConnect) = 0;
  virtual boost::asio::awaitable<void> start() = 0;
  virtual boost::asio::awaitable<void> stop() = 0;
  virtual boost::asio::awaitable<void> disconnect() = 0;

  // One listener for all events, called on the wallet's executor.
  virtual void addEventListener(WalletEventListener listener) = 0;
  // The wallet's node client, usable once connected.
  virtual RpcClient& rpc() = 0;
};

}  // namespace tavro::sdk
