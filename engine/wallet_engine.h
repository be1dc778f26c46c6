// The wallet engine: the one service object behind every screen. It alone
// talks to the chain SDK, the node and the KeyValueStore; screens read its
// state and call its operations, and learn of every change through its
// change events (emit()).
//
// Threading: every member is used on the engine thread (the executor given
// at construction) only. Operations are coroutines that interleave only where
// they co_await; there are no locks. This class is the facade the channel
// calls; its operations live in facade/, over the topics' libraries in the
// topic folders (keys/, node/, spend/, ...), none of which includes it.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/activity/activity_topic.h"
#include "engine/activity/block_times.h"
#include "engine/activity/activity_records.h"
#include "engine/ai/chain_reads.h"
#include "engine/ai/inference_operations.h"
#include "engine/coins/account_balances.h"
#include "engine/coins/coin_record.h"
#include "engine/engine_state.h"
#include "engine/keys/key_derivation.h"
#include "engine/node/diagnosis.h"
#include "engine/node/reconnector.h"
#include "engine/node/settings_save.h"
#include "engine/node/status_poll.h"
#include "engine/registry/wallet_records.h"
#include "engine/services/services_topic.h"
#include "engine/spend/consolidate_run.h"
#include "engine/spend/consolidation_plan.h"
#include "engine/spend/submissions.h"
#include "engine/spend/payment_transaction.h"
#include "engine/store/key_value_store.h"
#include "engine/support/change_listeners.h"
#include "engine/support/messages.h"
#include "engine/support/one_shot_timer.h"
#include "engine/support/shared_completion.h"
#include "sdk/cipher.h"
#include "sdk/secure_memory.h"

namespace tavro::engine {

enum class LogLevel { Info, Warning, Error };

// Everything the engine gets from outside, replaceable by tests.
struct EngineDependencies {
  // Makes the SDK wallet for one node endpoint (default: sdk::Wallet::create).
  using WalletFactory =
      std::function<std::unique_ptr<sdk::Wallet>(boost::asio::any_io_executor, sdk::WalletOptions)>;
  // Loads and initialises the chain SDK (default: the crypto libraries' own
  // initialisation); throws tavro::Error with the reason on failure.
  using SdkLoader = std::function<boost::asio::awaitable<void>()>;
  // Address text for a private key (64 hex digits) on a network.
  using AddressOf = std::function<std::string(const std::string& privateKeyHex, const std::string& networkId)>;
  // Receives the engine's diagnostic lines, each beginning "[wallet]"
  // (default: standard error). Lines never carry secrets.
  using LogSink = std::function<void(LogLevel, const std::string& line)>;
  // Waits on the engine thread (default: a steady_timer).
  using Sleep = std::function<boost::asio::awaitable<void>(std::chrono::milliseconds)>;

  WalletFactory walletFactory;
  SdkLoader loadSdk;
  // GETs from the web services and the IPFS gateway (default: httpGet).
  HttpGet httpGet;
  AddressOf addressOf;
  LogSink log;
  Sleep sleep;

  // Fills every empty member with its default.
  static EngineDependencies withDefaults(EngineDependencies given = {});
};

// Settings of one run of the program (never stored).
struct EngineConfig {
  std::filesystem::path dataDir;   // holds the SDK wallet file
  std::string devnetWebOrigin;     // web services and IPFS gateway on devnet
  // Argon2id cost of new stored recovery-phrase copies; tests lower it.
  sdk::KdfCost storedPhraseKdfCost = sdk::kStoredPhraseKdfCost;
  // The node loadNodeSettings offers when none is stored.
  NodeSettings fallbackNode = defaultNode();
  // How long a submission waits for the node's answer; tests lower it.
  std::chrono::milliseconds submitTimeout{60000};
  // How often the status poll checks recent sends against the node's chain
  // (recheckRecentSends), and how far back; tests lower the interval.
  std::chrono::milliseconds sendRecheckInterval{15000};
  std::chrono::milliseconds sendWatchWindow{30 * 60 * 1000};
};

class WalletEngine {
 public:
  using Listener = ChangeListeners::Listener;

  static constexpr int kLockWaitChecks = 60;
  static constexpr std::chrono::milliseconds kLockWaitInterval{250};

  WalletEngine(boost::asio::any_io_executor executor, KeyValueStore& store, EngineConfig config,
               EngineDependencies dependencies = {});
  ~WalletEngine();
  WalletEngine(const WalletEngine&) = delete;
  WalletEngine& operator=(const WalletEngine&) = delete;

  // --- start-up and change events (facade/wallet_engine_lifecycle.cc) ---

  // Loads the SDK once. Concurrent callers share one load; after a failure
  // the next call starts a new one. Finishes at once when already loaded.
  boost::asio::awaitable<void> init();

  // Adds a change listener; the returned function removes it again.
  // Listeners run synchronously in the order they were added.
  std::function<void()> subscribe(Listener listener) { return listeners_.add(std::move(listener)); }
  void emit() { listeners_.notify(); }
  // Forgets every listener; at shutdown, before the runtime drains its loop.
  void dropListeners() { listeners_.clear(); }

  EngineStatus getStatus() const;

  // What the user is told about an operation's failure (engine_error.h);
  // a failure that is not ours is logged here, without its text.
  FailureAnswer describeFailure(std::exception_ptr failure, std::string_view operation) const;

  // --- read-only view ---
  const EngineState& state() const { return state_; }
  bool isInitialized() const { return state_.sdkReady; }
  bool isOpen() const { return state_.accountId.has_value(); }
  const std::optional<std::string>& accountId() const { return state_.accountId; }
  const std::string& networkId() const { return state_.networkId; }
  size_t walletCount() const { return state_.wallets.size(); }
  const WalletSummary* activeWallet() const;
  Tavi totalBalanceTavi() const;

  const EngineConfig& config() const { return config_; }
  KeyValueStore& store() { return store_; }
  const boost::asio::any_io_executor& executor() const { return executor_; }

  // --- the SDK wallet object (facade/wallet_engine_wallet.cc) ---

  // Makes sure an SDK wallet exists for nodeSettings; throws the "not
  // initialised" error before init() has finished.
  void ensureWallet();

  // --- locking (facade/wallet_engine_lock.cc) ---

  // Closes the active wallet and clears every secret; never fails.
  boost::asio::awaitable<void> lock();

  // --- node (facade/wallet_engine_node.cc) ---

  static constexpr std::chrono::milliseconds kStatusPollInterval{5000};
  // A node that does not answer a poll tick within this time counts as not
  // connected until it answers again.
  static constexpr std::chrono::milliseconds kStatusPollTimeout{8000};
  static constexpr std::chrono::milliseconds kScanDoneDelay{12000};
  static constexpr uint32_t kConnectionTestTimeoutMs = 8000;
  static constexpr std::chrono::milliseconds kDiagnoseCallTimeout{6000};

  // Uses `settings` from the next open on. Rebuilds the SDK wallet unless it
  // already serves that endpoint while locked; an open wallet is locked
  // first, so changing the node always leaves the engine locked.
  boost::asio::awaitable<void> setNode(NodeSettings settings);
  // The settings dialog's save: refuses a node setting nodeSettingsProblem
  // names or minutes that are not a number, storing nothing; otherwise
  // stores the node and the auto-lock minutes, and only when the url or the
  // network differs from the stored one applies the node with setNode (so
  // an open wallet locks). Store failures are passed on.
  boost::asio::awaitable<SavedSettings> saveSettings(NodeSettings settings, double autoLockMinutes);
  // Asks the node at `url` for its server info with a client of its own
  // (8 s to connect and 8 s to answer), always disconnected afterwards.
  // Touches no engine state. Throws only the "not initialised" error.
  boost::asio::awaitable<ConnectionTestResult> testConnection(std::string url, std::string networkId);
  // The engine's view of the node plus the node's answers about the active
  // account's addresses, each call bounded by 6 s. Never fails.
  boost::asio::awaitable<DiagnosticsReport> diagnose();

  // --- registry (facade/wallet_engine_registry*.cc) ---
  // The wallet file and its wallets, the stored records (wallet_records.h)
  // and the encrypted recovery-phrase copies. Passwords are taken by value,
  // wiped when the operation ends, and never appear in a message.

  // Whether the SDK wallet file "main" exists.
  boost::asio::awaitable<bool> exists();

  // Throws the "not initialised" error unless init() has finished.
  void requireSdk() const;

  // A new 24-word recovery phrase; nothing is stored.
  std::string create();
  // Creates the wallet file with one wallet for `phrase`, keeps its
  // encrypted copy, clears the local activity and opens it. SDK failures
  // are passed on as the SDK gave them.
  boost::asio::awaitable<void> finishCreate(std::string password, std::string phrase,
                                            std::optional<std::string> alias);
  // finishCreate for a typed phrase (white space folded); "Invalid recovery
  // phrase." unless it is 12 or 24 valid words.
  boost::asio::awaitable<void> importMnemonic(std::string password, std::string text,
                                              std::optional<std::string> alias);
  // Adds a wallet to the open file and makes it active; its account id, or
  // "" when the SDK gave none. A phrase already used by a visible wallet is
  // refused with that wallet's alias; one of a hidden wallet brings it back.
  boost::asio::awaitable<std::string> addWallet(std::string password, std::string text,
                                                std::optional<std::string> alias);
  // Unlocks the file, builds the registry, adopts the stored active wallet
  // (or the first visible one; un-hides all when every one is hidden) and
  // starts connectActivateScan without waiting for it.
  boost::asio::awaitable<void> open(std::string password);
  // Re-reads the accounts (10 s); any failure leaves wallets as they were.
  boost::asio::awaitable<void> refreshRegistry(std::string password);
  // Makes another visible wallet active and reads its coins in the
  // background (switchingWallet is set meanwhile).
  boost::asio::awaitable<void> selectWallet(std::string accountId);
  void renameWallet(const std::string& accountId, std::optional<std::string> text);
  void hideWallet(const std::string& accountId);
  void restoreWallet(const std::string& accountId);
  // The hidden account ids as last read from or written to the store.
  const std::vector<std::string>& hiddenWalletIds() const { return state_.hiddenWalletIds; }
  std::string hiddenWalletLabel(const std::string& accountId);
  // Whether an encrypted phrase is stored for the wallet (none: the active one).
  bool hasSeedBackup(const std::optional<std::string>& accountId = std::nullopt);
  std::optional<std::string> prvKeyDataIdFor(const std::optional<std::string>& accountId) const;
  // The wallet's stored phrase (none: the active wallet), decrypted with
  // `password`; "No recovery phrase is stored for this wallet." or the
  // messages of decryptPhrase.
  sdk::SecretString revealMnemonic(std::string_view password,
                                   const std::optional<std::string>& accountId = std::nullopt);
  // Decrypts one stored phrase: "Wrong password." when it does not open,
  // "Stored recovery phrase is invalid or corrupted." when the result is not
  // a valid phrase.
  static sdk::SecretString decryptPhrase(std::string_view entry, std::string_view password);
  // Changes the one password of the file and of every stored phrase copy.
  // Never half-done: when the new copies cannot be stored, the file is put
  // back under the old password.
  boost::asio::awaitable<void> changePassword(std::string oldPassword, std::string newPassword);
  // The wallet file as hexadecimal backup text.
  boost::asio::awaitable<std::string> exportWallet(std::string password);
  // Writes the wallet file from a backup text (white space ignored) and
  // opens it. Refuses with kWalletFileExists when a wallet file exists.
  boost::asio::awaitable<void> restoreFromFile(std::string password, std::string text);

  // --- coins and balances (facade/wallet_engine_coins.cc) ---

  static constexpr std::chrono::milliseconds UTXO_FETCH_TIMEOUT_MS{90000};
  static constexpr std::chrono::milliseconds kBalanceFallbackDelay{4000};
  static constexpr std::chrono::milliseconds kWalletTotalsTimeout{8000};

  // The coins of activeAddresses() that pass the maturity rule
  // (maturity.h), largest first; equal amounts keep the node's order.
  // Throws "Wallet is locked.", "No active address to scan for UTXOs.", the
  // utxo-fetch time-out, and with `strict` the DAA message when the node's
  // DAA score cannot be read.
  boost::asio::awaitable<std::vector<CoinRecord>> fetchEntries(bool strict = false);
  // outpointKey of every coin of the active address, immature ones included.
  // Throws "Wallet is locked." and the utxo-fetch time-out.
  boost::asio::awaitable<std::set<std::string>> fetchOutpointKeys();
  // Raises coinbaseMaturity or userTxMaturity for a maturity rejection;
  // false when it already was at its bound. The values never go down.
  bool escalateMaturity(std::string_view rejection);
  // Whether a node's rejection says the inputs were too young.
  static bool isMaturityRejection(std::string_view message);
  // (Re)arms the one-shot 4 s timer that runs refreshBalanceFromUtxos().
  void scheduleBalanceFallback();
  // While no balance event speaks for the active address (none since
  // adoption, or its per-address list misses the address), fills
  // balance.mature from the node's balance of the active address. Never fails.
  boost::asio::awaitable<void> refreshBalanceFromUtxos();
  // Whether the last balance event covers the active address.
  bool eventsCoverActiveAddress() const;
  // After a change of active receive address: the balance is that address's
  // own from the last event when it lists it; otherwise zero until
  // refreshBalanceFromUtxos (started here) fills it. Does not emit.
  void showActiveAddressBalance();
  // Fills every wallet's balanceTavi with one node call. Never fails.
  boost::asio::awaitable<void> refreshWalletTotals();
  // Count and sum of every coin of the active address, immature included;
  // zeros without a wallet or address. Throws the utxo-fetch time-out.
  boost::asio::awaitable<UtxoStats> utxoStats();

  // --- activity (activity/activity_topic.h) ---

  // The activity topic, for what the channel does not call by name.
  ActivityTopic& activity() { return activity_; }
  const ActivityTopic& activity() const { return activity_; }
  std::vector<ActivityEntry> readLocalActivity() const { return activity_.readLocalActivity(); }
  // Forgets the activity and the older receive-list records; never fails.
  void clearLocalActivity() { activity_.log().clear(); }
  boost::asio::awaitable<std::vector<ActivityEntry>> history(size_t limit = 50) { return activity_.history(limit); }
  boost::asio::awaitable<std::vector<ReceivedEntry>> receivedEntries(size_t limit = 100) {
    return activity_.receivedEntries(limit);
  }
  void watchOverview() { activity_.watchOverview(); }
  void unwatchOverview() { activity_.unwatchOverview(); }
  void refreshOverview() { activity_.refreshOverview(); }
  const OverviewLists& overviewLists() const { return activity_.overviewLists(); }

  // The block and block time of each of `txids` (at most kMaxTimesPerCall),
  // in their order: the explorer names the block, the node gives its time,
  // each read once per session (block_times.h). Never fails: what cannot be
  // read has no block. Empty without a wallet.
  boost::asio::awaitable<std::vector<TransactionTime>> transactionTimes(std::vector<std::string> txids);

  // --- keys and receive addresses (facade/wallet_engine_keys*.cc) ---

  static constexpr size_t MAX_RECEIVE_ADDRESSES = 3;
  static constexpr uint32_t MANUAL_SCAN_DEPTH = 20;  // key indices derived at least, per chain
  static constexpr uint32_t MAX_SCAN_DEPTH = 1000;   // key indices derived at most, per chain

  // The phrase's receive address of index 0 on the active network; none when
  // anything fails (bad phrase, SDK not loaded).
  std::optional<std::string> firstAddressOf(std::string_view phrase) const;
  // The account id of an SDK account call's result; none when it has none.
  static std::optional<std::string> accountIdOf(const sdk::AccountDescriptor& result);
  // The one address whose coins are read and spent: [receiveAddress], else
  // [first account address], else empty.
  std::vector<std::string> activeAddresses() const;

  // Creates the account's next receive address and makes it active. Fails
  // with "Wallet is locked.", the in-progress message, or the 3-address cap.
  boost::asio::awaitable<std::string> newReceiveAddress();
  std::vector<std::string> getReceiveAddresses() const { return state_.receiveAddresses; }
  bool canAddReceiveAddress() const { return state_.receiveAddresses.size() < MAX_RECEIVE_ADDRESSES; }
  // Makes one of receiveAddresses active and stores the choice; resets the
  // balance and starts the fallback balance read.
  void selectReceiveAddress(const std::string& address);
  // Makes a (funded) address of the account the active receive address,
  // adding it to the list without the cap. Nothing for an empty address.
  // Refuses (kNotOurAddress) an address the account does not derive within
  // MAX_SCAN_DEPTH, changing nothing.
  void useAccount(const std::string& address);
  // Whether the active account derives `address`: one of accountAddresses,
  // or of its receive or change chain below MAX_SCAN_DEPTH (derived once
  // per adoption, only when first needed).
  bool isOwnAddress(const std::string& address);
  // The account's funded and in-use addresses with balances, active first;
  // never fails (balances count as 0 when the node cannot be asked).
  boost::asio::awaitable<std::vector<AddressBalance>> listAccounts(uint32_t count = 30);
  // Whether `text` is an address of the active network; never fails.
  bool validateAddress(std::string_view text) const;
  // The active network's address prefix, or none.
  std::optional<std::string> expectedAddressPrefix() const;

  // The signing secret (the password held while open), or "Wallet is locked.".
  std::string_view requireSigningSecret() const;
  // Signing keys derived afresh from the active wallet's stored phrase: at
  // least `depth` indices of both chains, more while an account address is
  // not yet covered, at most MAX_SCAN_DEPTH. Fails with the messages of
  // revealMnemonic / decryptPhrase, or the SDK's "not initialised" error.
  SigningKeyMap deriveKeyMap(std::string_view secret, uint32_t depth = MANUAL_SCAN_DEPTH);
  // Fails with kDerivationMismatch when the active address has no key.
  void assertDerivationMatches(const SigningKeyMap& keys) const;
  // Fails when any coin's address has no key in `keys` ("{n} of your UTXOs
  // are on addresses this wallet cannot derive a signing key for. ...").
  static void assertEntriesCovered(const std::vector<CoinRecord>& entries, const SigningKeyMap& keys);
  // Whether receive key 0 of the stored phrase gives receiveAddress.
  DerivationCheck verifyDerivation(const std::string& secret);

  // --- sending (facade/wallet_engine_send.cc) ---

  // The fee and total of paying `amount` to `destination` from the first
  // MAX_TX_INPUTS spendable coins (payment_transaction.h). Fails with
  // "Wallet is locked.", "No spendable UTXOs found.", "No change address
  // available.", the amount messages, or the SDK's own failure.
  boost::asio::awaitable<FeeEstimate> estimate(std::string destination, Tavi amount, Tavi priorityFee = 0);
  // Pays `amount` to `destination` from the first MAX_TX_INPUTS spendable
  // coins under txInFlight (cleared on every path), through the spend
  // pipeline below; returns [txid]. `feeCap` is the fee the user confirmed:
  // a fee above it (a cap of 0 included) is refused before signing, with
  // kind fee_above_cap and a message naming the new fee. Fails with the
  // guard messages ("Wallet is locked." also without the held secret),
  // "Invalid destination address.", the amount messages, or the submit
  // step's.
  boost::asio::awaitable<std::vector<std::string>> send(std::string destination, Tavi amount, Tavi priorityFee = 0,
                                                        std::optional<Tavi> feeCap = std::nullopt);
  // The SDK wallet's fee-rate estimate as it gives it; "Wallet not ready."
  // without a wallet.
  boost::asio::awaitable<nlohmann::json> feeRate();
  // Where change goes: receiveAddress, else the first account address.
  std::optional<std::string> changeAddress() const;

  // --- consolidation (facade/wallet_engine_consolidate.cc) ---

  // Merges the active address's mature coins in rounds (consolidate_run.h)
  // under txInFlight, with consolidateRun showing the progress; returns the
  // accepted ids. A failed run keeps (and has recorded) what it submitted.
  // Refused like send() before anything starts.
  boost::asio::awaitable<std::vector<std::string>> consolidate(ConsolidateProgressCallback progress = {},
                                                               std::optional<Tavi> feeLimit = {});
  // Transactions, rounds and fee of merging every coin of the active
  // address (utxoStats), by consolidateCostFor.
  boost::asio::awaitable<ConsolidateCost> estimateConsolidateCost();
  // Asks a running run to stop; returns at once.
  void stopConsolidate();
  // Forgets a finished run.
  void clearConsolidateRun();
  bool isConsolidating() const { return state_.consolidateRun && state_.consolidateRun->running; }

  // --- submissions (spend/submissions.h) ---

  // The submit step and the guard of submissions whose answer was lost.
  Submissions& submissions() { return submissions_; }
  const Submissions& submissions() const { return submissions_; }

  // --- web services (services/services_topic.h) ---

  // The web-services topic, for what the channel does not call by name.
  ServicesTopic& services() { return services_; }
  const ServicesTopic& services() const { return services_; }
  std::string webOrigin() const { return services_.webOrigin(); }
  boost::asio::awaitable<std::optional<std::map<std::string, int64_t>>> fetchCapabilities() {
    return services_.fetchCapabilities();
  }
  boost::asio::awaitable<std::optional<AiAvailability>> fetchAiAvailability() {
    return services_.fetchAiAvailability();
  }
  boost::asio::awaitable<std::optional<HolderReward>> holderReward() { return services_.holderReward(); }
  boost::asio::awaitable<std::optional<ServiceStanding>> serviceStandingFor(std::string address) {
    return services_.serviceStandingFor(std::move(address));
  }
  std::optional<MarketTicker> marketTicker() const { return services_.marketTicker(); }
  uint64_t watchMarketTicker() { return services_.watchMarketTicker(); }
  void unwatchMarketTicker(uint64_t id) { services_.unwatchMarketTicker(id); }

  // --- inference (facade/wallet_engine_inference*.cc) ---

  static constexpr size_t kDefaultPollPages = 4;

  // The IPFS gateway origin of the current network.
  std::string ipfsGateway() const;
  // Pays a public request for `request.model` and submits it; fails with
  // "Wallet is locked.", "Connect to a synced node first.", "Empty prompt.",
  // the in-progress message, kUnknownModel, or a stage's "[name] ..." text.
  boost::asio::awaitable<InferenceSubmission> submitInference(InferenceRequest request);
  // Walks up to `maxPages` pages of blocks after `cursorHash` for the
  // response naming the request. Fails only with "Wallet is locked.".
  boost::asio::awaitable<InferencePoll> pollInferenceResult(std::string requestHashHex, std::string cursorHash,
                                                            size_t maxPages = kDefaultPollPages);
  // The chat identity (receive key 0 of the open account), cached per
  // account and network until lock. The reference lives until the next
  // lock or account change.
  const ChatKey& chatKey();
  // Selects coins, lets `request.seal` seal the prompt for them, then
  // builds, signs and submits the request under txInFlight.
  boost::asio::awaitable<SealedSubmission> submitSealedInference(SealedInferenceRequest request);
  // Escrow keys of miners announcing `modelIdHex` in recent coinbases,
  // first found first; cached for CAPS_TTL_MS.
  boost::asio::awaitable<std::vector<std::string>> fetchModelEscrowPubkeys(std::string modelIdHex,
                                                                          EscrowScanOptions options = {});
  // The escrow delegation certificate of `escrowKey` for the active receive
  // address.
  EscrowDelegation signEscrowDelegation(std::string_view escrowKey);

 private:
  // Tests set up what no operation reaches quickly (an account adopted
  // without a file, a run that never ends) through this peer alone.
  friend class EngineTestPeer;

  // --- internal steps of the operations above, by topic ---
  // SDK wallet object:
  // Makes a new SDK wallet for `settings` (dropping an earlier one) and
  // attaches the event handler.
  void buildWallet(const NodeSettings& settings);
  // Registers the engine's handler of the SDK wallet's events; nothing when
  // there is no wallet.
  void attachEvents();
  // node:
  // Activates the account, connects and starts the SDK wallet, then arms the
  // status poll, the end-of-scan timer and the balance fallback. Never
  // fails: an activation failure lands in activateError, a connection
  // failure leaves "disconnected" (no retry). Abandoned silently when the
  // wallet is locked or opened again meanwhile. Once started it runs the
  // status poll (EngineStatusPollSteps says what a tick does).
  boost::asio::awaitable<void> connectActivateScan(std::string accountId);
  // Stops the status poll and leaves a connectActivateScan still under way
  // stale.
  void endNodeSession();
  // (Re)arms the one-shot timer that ends `scanning` after 12 s.
  void scheduleScanDone();
  // registry:
  // WalletSummary of every visible descriptor; refills descriptorCache with
  // all of them and refreshes hiddenWalletIds from the store.
  std::vector<WalletSummary> buildRegistry(const std::vector<sdk::AccountDescriptor>& descriptors);
  // Background half of a switch: activation, balance, totals. Never fails.
  boost::asio::awaitable<void> activateInBackground(std::string accountId);
  // The stored phrase copies, under the reading rules of wallet_records.h.
  StringMap readSeedBlobs();
  // keys and receive addresses:
  // Makes `descriptor` the active account: its id, receive address, known
  // addresses, public generator and receive list; stores it as the active
  // wallet. Does not emit (the callers do).
  void adoptAccount(const sdk::AccountDescriptor& descriptor);
  // Rebuilds pubGens from the stored phrases of the visible wallets; a
  // wallet whose phrase fails to decrypt or derive is skipped silently.
  void derivePubGens(const std::string& password);
  // The active account's receive list: initReceiveList loads it and its
  // stored choice (receive_list.h); persistReceiveList stores it.
  void initReceiveList();
  void persistReceiveList();

  // The SDK wallet of the current node, for node walks that read it again
  // after each wait; none once the engine is gone.
  WalletSource currentWallet() const;
  boost::asio::awaitable<void> loadSdk();
  boost::asio::awaitable<void> runInit(std::shared_ptr<SharedCompletion> run);
  void probeAddressPrefix();
  void handleWalletEvent(const sdk::WalletEvent& event);
  void log(LogLevel level, const std::string& line) const;
  // coins: the node's UTXO entries of `addresses` under the utxo-fetch time-out.
  boost::asio::awaitable<std::vector<CoinRecord>> fetchUtxos(std::vector<std::string> addresses);
  // consolidation: waits until the new coins are old enough (or a stop).
  boost::asio::awaitable<void> waitForMaturity();
  friend class EngineActivityContext;
  friend class EngineConsolidateSteps;
  friend class EngineSubmissionsContext;
  friend class EngineStatusPollSteps;
  friend class TxInFlightGuard;

  boost::asio::any_io_executor executor_;
  KeyValueStore& store_;
  EngineConfig config_;
  EngineDependencies deps_;
  EngineState state_;

  std::shared_ptr<SharedCompletion> initPromise_;
  uint64_t walletGeneration_ = 0;  // which wallet's events count
  ChangeListeners listeners_;

  // --- collaborators: the topics' parts with state or waits of their own ---
  std::unique_ptr<ServicesContext> servicesContext_;  // the engine as services_ sees it
  ServicesTopic services_;
  std::unique_ptr<StatusPollSteps> statusPollSteps_;  // the engine as statusPoll_ sees it
  NodeStatusPoll statusPoll_;
  std::unique_ptr<ActivityContext> activityContext_;  // the engine as activity_ sees it
  ActivityTopic activity_;
  Reconnector reconnector_;  // shared by the poll and the lookups of lost submissions
  std::unique_ptr<SubmissionsContext> submissionsContext_;  // the engine as submissions_ sees it
  Submissions submissions_;
  OneShotTimer scanDoneTimer_{executor_};
  OneShotTimer balanceFallbackTimer_{executor_};

  uint64_t nodeSession_ = 0;  // bumped by connectActivateScan and endNodeSession

  // --- the spend pipeline (facade/wallet_engine_spend.cc) ---
  // Every operation that pays (send, consolidate, submitInference,
  // submitSealedInference) runs: requireSpendReady, its own argument
  // checks, requireNoSpendRunning, a TxInFlightGuard, prepareSpend, its own
  // transaction, submissions_.submit.

  // What a spend has once its keys, coins and change address are known.
  struct SpendPlan {
    SigningKeyMap keys;
    // The spendable coins, largest first: all of them, for the amount
    // checks that look past the cap; a transaction spends inputs().
    std::vector<CoinRecord> coins;
    std::string changeAddress;
    std::span<const CoinRecord> inputs() const {
      return std::span<const CoinRecord>(coins).first(std::min(coins.size(), MAX_TX_INPUTS));
    }
  };
  using CoinFilter = std::function<std::vector<CoinRecord>(std::vector<CoinRecord>)>;

  // "Wallet is locked." without an open wallet or the held secret; the
  // outcome-unknown refusal while a lost submission is unaccounted for;
  // "Connect to a synced node first." unless connected and synced.
  void requireSpendReady() const;
  // The in-progress message while txInFlight; the outcome-unknown refusal
  // while the node has not told what became of a lost submission.
  void requireNoSpendRunning() const;
  // Derives and checks the signing keys, then (withCoins) reads the
  // spendable coins, passes them through `filter`, and checks that every
  // input has a key; then the change address. Fails with the messages of
  // deriveKeyMap, kDerivationMismatch, kNoSpendableCoins, the uncovered-
  // coins message, kNoChangeAddress (kNoChangeOrReceiveAddress without
  // coins).
  boost::asio::awaitable<SpendPlan> prepareSpend(bool withCoins, CoinFilter filter = {});

  // --- inference (facade/wallet_engine_inference*.cc) ---
  // Signs a request (stage "sign") and submits it with submissions_.submit,
  // recorded as outgoing activity of `amountTavi`.
  boost::asio::awaitable<std::string> signAndSubmitRequest(sdk::Transaction tx, const SigningKeyMap& keys,
                                                           Tavi amountTavi);

  // --- node (facade/wallet_engine_node_reports.cc) ---
  void fillDiagnosticsFromState(DiagnosticsReport& report) const;
  // When `info` names another network than the configured one: records the
  // refusal (nodeRefusal), drops the connection, emits and answers true.
  bool refuseForeignNode(sdk::Wallet& wallet, const sdk::GetServerInfoResponse& info);
  // Expires with the engine: coroutine completions check it first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // --- registry (facade/wallet_engine_registry*.cc) ---
  // Stores the phrase encrypted with `password` under `prvKeyDataId`; a
  // failed write is ignored (the wallet then has no stored phrase). Throws
  // kPhraseCopiesUnreadable, writing nothing, when the stored copies cannot
  // be read.
  void storeSeedBackup(const std::string& prvKeyDataId, std::string_view phrase, std::string_view password);
  // The phrase copies for a change that rewrites them; throws
  // kPhraseCopiesUnreadable when they cannot be read (store failure or a
  // record that is not a map of texts), leaving them as they are.
  StringMap readSeedBlobsForChange();
  std::vector<WalletSummary> buildRegistryFrom(const std::vector<sdk::AccountDescriptor>& descriptors,
                                               const std::vector<std::string>& hidden);
  // Keeps `hidden` as hiddenWalletIds and stores it (failure ignored).
  void storeHiddenWallets(std::vector<std::string> hidden);
  // Holds `password` as signingSecret, wiping the one held before.
  void holdSigningSecret(std::string_view password);
};

// The fixed key whose mainnet address shows the SDK's address prefix.
inline constexpr char kPrefixProbeKey[] = "0000000000000000000000000000000000000000000000000000000000000001";

}  // namespace tavro::engine
