// The receive list: storage and its migration, adoption, the cap of three,
// choosing and using addresses, and listing the account's addresses.
#include <gtest/gtest.h>

#include "engine/coins/account_balances.h"
#include "engine/engine_test_peer.h"
#include "engine/keys/keys_test_support.h"
#include "engine/keys/receive_list.h"
#include "engine/registry/wallet_records.h"

namespace tavro::engine {
namespace {

using nlohmann::json;
using testing::bip39Phrase;
using testing::KeysFixture;
using testing::runToEnd;

// Each damaged text in turn must read back as an empty object, vanish from its key and reappear
// unchanged under the key that the set-aside listener reports. The four texts are unparsable text,
// an array, a string and a number, so any stored value that is not a JSON object counts as
// damaged. A key that was never written also reads as an empty object.
TEST(ReceiveListStore, DamagedMapsAreSetAsideAndReadAsEmptyObjects) {
  testing::TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  EXPECT_EQ(readStoredMap(store, kReceiveListKey), json::object());
  for (const char* text : {"not json", "[\"a\"]", "\"a\"", "7"}) {
    store.set(kReceiveListKey, text);
    std::optional<std::string> aside;
    // The listener is installed before the read so that `aside` captures the key the damaged text
    // is moved to; `aside` is declared inside the loop, so it starts empty in each round.
    store.setSetAsideListener([&](std::string_view, std::string_view key) { aside = std::string(key); });
    EXPECT_EQ(readStoredMap(store, kReceiveListKey), json::object()) << text;
    EXPECT_EQ(store.get(kReceiveListKey), std::nullopt) << text;
    ASSERT_TRUE(aside) << text;
    EXPECT_EQ(store.get(*aside), text);

    // A save for one account never writes over a map it could not read.
    store.set(kReceiveListKey, text);
    // The saved value holds only this account's entry, so the save builds on the empty object that
    // the damaged read yields and not on the damaged text.
    saveReceiveList(store, "acct", {"a"});
    EXPECT_EQ(store.readJson(kReceiveListKey), json::parse(R"({"acct":["a"]})")) << text;
    store.remove(kReceiveListKey);
  }
  // A readable object map is returned exactly as stored.
  store.set(kReceiveListKey, R"({"acct":["a"]})");
  EXPECT_EQ(readStoredMap(store, kReceiveListKey), json::parse(R"({"acct":["a"]})"));
}

// A nullopt field leaves that key unwritten, and `name` becomes the test's name through the lambda
// at the end of the instantiation.
struct MigrationCase {
  const char* name;
  std::optional<std::string> legacyList, legacyActive, lists, chosen;  // stored before
  json expectedLists, expectedChosen;                                  // stored after (null: absent)
};

class LegacyReceiveMigration : public ::testing::TestWithParam<MigrationCase> {};

// After migrating for "acct", both new maps are compared, and both legacy keys must still hold
// their values unchanged, so the migration copies and never removes.
TEST_P(LegacyReceiveMigration, MovesOlderRecordsOnlyWhereTheAccountHasNone) {
  const MigrationCase& c = GetParam();
  testing::TempDir dir;
  KeyValueStore store(dir.path() / "store.db");
  // A value is written only when the case supplies one, so nullopt models a key that was never
  // written rather than an empty string.
  auto put = [&](const char* key, const std::optional<std::string>& value) {
    if (value) store.set(key, *value);
  };
  put(kLegacyReceiveListKey, c.legacyList);
  put(kLegacyReceiveActiveKey, c.legacyActive);
  put(kReceiveListKey, c.lists);
  put(kReceiveActiveKey, c.chosen);

  migrateLegacyReceiveRecords(store, "acct");

  EXPECT_EQ(store.readJson(kReceiveListKey), c.expectedLists);
  EXPECT_EQ(store.readJson(kReceiveActiveKey), c.expectedChosen);
  EXPECT_EQ(store.get(kLegacyReceiveListKey), c.legacyList);  // older records stay
  EXPECT_EQ(store.get(kLegacyReceiveActiveKey), c.legacyActive);
}

// Traced cases: ["a",5,"b"] yields ["a","b"], dropping the number; an existing entry for acct wins
// over the legacy list; other accounts' entries stay and acct is added beside them; a list with no
// text writes nothing, not even an empty array; the legacy choice is copied as is, even with no
// list and no check that it is an address; an unparsable legacy list stops everything, so the
// readable choice "a" is not copied either.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyReceiveMigration,
    ::testing::Values(
        MigrationCase{"TextEntriesMoved", R"(["a",5,"b"])", "b", std::nullopt, std::nullopt,
                      json::parse(R"({"acct":["a","b"]})"), json::parse(R"({"acct":"b"})")},
        MigrationCase{"AccountKeepsItsOwn", R"(["a"])", "a", R"({"acct":["x"]})", R"({"acct":"x"})",
                      json::parse(R"({"acct":["x"]})"), json::parse(R"({"acct":"x"})")},
        MigrationCase{"OtherAccountsKept", R"(["a"])", std::nullopt, R"({"other":["x"]})", std::nullopt,
                      json::parse(R"({"other":["x"],"acct":["a"]})"), nullptr},
        MigrationCase{"NoTextEntriesNothingWritten", R"([1,null])", std::nullopt, std::nullopt, std::nullopt,
                      nullptr, nullptr},
        MigrationCase{"ChoiceCopiedUnchanged", std::nullopt, "not an address", std::nullopt, std::nullopt, nullptr,
                      json::parse(R"({"acct":"not an address"})")},
        MigrationCase{"DamagedListEndsTheMigration", "[\"a\",", "a", std::nullopt, std::nullopt, nullptr,
                      nullptr}),
    [](const ::testing::TestParamInfo<MigrationCase>& info) { return std::string(info.param.name); });

class ReceiveList : public ::testing::Test {
 protected:
  // The network is set before any wallet is added because addStoredWallet derives the descriptor's
  // addresses on engine->networkId().
  ReceiveList() { EngineTestPeer::state(*fx.engine).networkId = "devnet"; }

  const EngineState& state() { return fx.engine->state(); }
  // Gives the "acct" entry of the stored receive map as JSON.
  json storedList() { return fx.stored(kReceiveListKey)["acct"]; }

  // The phrase's own devnet receive address of `index`.
  std::string own(uint32_t index) { return testing::receiveAddressOf(phrase, index, "devnet"); }

  KeysFixture fx;
  std::string phrase = bip39Phrase(0);
};

// With nothing stored, adoption seeds the list with the descriptor's receive address, saves it,
// records the active wallet, sets a public generator and lists the receive and change addresses as
// the account's addresses.
TEST_F(ReceiveList, AdoptionWithoutStoredListUsesTheDescriptorsAddress) {
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  fx.openAs(descriptor);

  EXPECT_EQ(state().accountId, "acct");
  EXPECT_EQ(state().receiveAddress, descriptor.receiveAddress);
  EXPECT_EQ(state().receiveAddresses, std::vector<std::string>{descriptor.receiveAddress});
  EXPECT_EQ(state().accountAddresses, (std::vector<std::string>{descriptor.receiveAddress, descriptor.changeAddress}));
  EXPECT_NE(state().pubGen, nullptr);
  EXPECT_EQ(storedList(), json::array({descriptor.receiveAddress}));
  EXPECT_EQ(fx.store->get(kActiveWalletKey), "acct");
  EXPECT_EQ(fx.engine->activeAddresses(), std::vector<std::string>{descriptor.receiveAddress});
}

TEST_F(ReceiveList, AdoptionKeepsTheFirstThreeStoredAndTheStoredChoiceInThem) {
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  // The number at the second place is skipped, so the first three text entries own(1), own(2) and
  // own(3) are kept; own(4) and own(5) are dropped from the stored list as well. The descriptor's
  // own address is not added to a stored list.
  fx.store->set(kReceiveListKey, json{{"acct", {own(1), 7, own(2), own(3), own(4), own(5)}}}.dump());
  fx.store->set(kReceiveActiveKey, json{{"acct", own(2)}}.dump());
  fx.openAs(descriptor);

  const std::vector<std::string> firstThree = {own(1), own(2), own(3)};
  EXPECT_EQ(state().receiveAddresses, firstThree);
  EXPECT_EQ(state().receiveAddress, own(2));
  EXPECT_EQ(storedList(), json(firstThree));
  // The account's addresses are the descriptor's two followed by the list, in list order.
  EXPECT_EQ(state().accountAddresses,
            (std::vector<std::string>{descriptor.receiveAddress, descriptor.changeAddress, own(1), own(2), own(3)}));
  EXPECT_FALSE(fx.engine->canAddReceiveAddress());

  // A stored choice outside the list leaves the descriptor's address active.
  fx.store->set(kReceiveActiveKey, json{{"acct", own(5)}}.dump());
  // adoptAccount is run again directly; own(5) was trimmed away with the fourth and fifth entries,
  // so the choice falls back to the descriptor's address.
  EngineTestPeer::adoptAccount(*fx.engine, descriptor);
  EXPECT_EQ(state().receiveAddress, descriptor.receiveAddress);
}

TEST_F(ReceiveList, NewAddressBecomesActiveUntilTheCapOfThree) {
  fx.openAs(fx.addStoredWallet("acct", phrase));
  // Starting from the one seeded entry, each call takes the next scripted address, so two calls
  // bring the list to the cap of three.
  fx.addressWallet().nextAddresses = {"n1", "n2"};
  int changes = 0;
  auto unsubscribe = fx.engine->subscribe([&] { ++changes; });

  EXPECT_EQ(runToEnd(fx.io, fx.engine->newReceiveAddress()), "n1");
  EXPECT_EQ(runToEnd(fx.io, fx.engine->newReceiveAddress()), "n2");

  EXPECT_EQ(state().receiveAddress, "n2");
  EXPECT_EQ(state().receiveAddresses.size(), 3u);
  EXPECT_EQ(storedList(), json::array({state().receiveAddresses[0], "n1", "n2"}));
  EXPECT_TRUE(fx.stored(kReceiveActiveKey).is_null());  // the stored choice is not changed
  // At least one notification per created address is expected; other state changes may notify as
  // well, hence GE rather than EQ.
  EXPECT_GE(changes, 2);
  EXPECT_FALSE(fx.engine->canAddReceiveAddress());
  try {
    runToEnd(fx.io, fx.engine->newReceiveAddress());
    FAIL() << "a fourth address was created";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "This wallet keeps up to 3 addresses. Pick one from the list instead.");
  }
  // Still two calls after the refused third request shows the cap is checked before the wallet is
  // asked for an address.
  EXPECT_EQ(fx.addressWallet().calls.size(), 2u);
  unsubscribe();
}

TEST_F(ReceiveList, NewAddressRefusedWhenLockedOrBusy) {
  // The engine is initialized with a wallet but no account opened, so it is locked. The inner
  // catch checks the message and rethrows so EXPECT_THROW can also check the type.
  fx.initEngine();
  fx.engine->ensureWallet();
  EXPECT_THROW(
      {
        try {
          runToEnd(fx.io, fx.engine->newReceiveAddress());
        } catch (const Error& error) {
          EXPECT_STREQ(error.what(), "Wallet is locked.");
          throw;
        }
      },
      Error);

  fx.openAs(fx.addStoredWallet("acct", phrase));
  // txInFlight is set directly; the refusal reuses the message that speaks of switching accounts
  // even though an address is being created here.
  EngineTestPeer::state(*fx.engine).txInFlight = true;
  try {
    runToEnd(fx.io, fx.engine->newReceiveAddress());
    FAIL() << "created while a transaction was in flight";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "A transaction or consolidation is in progress. Stop it before switching accounts.");
  }
}

// Creation is held at the gate while the lock completes, then released: the caller still gets
// "late", but the locked state stays empty and the stored list keeps only its one seeded entry.
TEST_F(ReceiveList, NewAddressArrivingAfterLockTouchesNothing) {
  fx.openAs(fx.addStoredWallet("acct", phrase));
  testing::Gate gate(fx.io);
  fx.addressWallet().holdCreate = &gate;
  fx.addressWallet().nextAddresses = {"late"};
  auto created = boost::asio::co_spawn(fx.io, fx.engine->newReceiveAddress(), boost::asio::use_future);
  fx.io.restart();
  // poll runs the creation up to its wait on the gate.
  fx.io.poll();
  // The held creation keeps the io_context busy: run the lock step by step.
  auto locked = boost::asio::co_spawn(fx.io, fx.engine->lock(), boost::asio::use_future);
  // run() would not return while the creation is held, so single handlers are run until the lock's
  // future is ready; restart is needed each time because the io_context stops once it returns.
  while (locked.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    fx.io.restart();
    fx.io.run_one();
  }
  locked.get();
  gate.open();
  fx.io.restart();
  fx.io.run();

  EXPECT_EQ(created.get(), "late");
  EXPECT_FALSE(state().receiveAddress);
  EXPECT_TRUE(state().receiveAddresses.empty());
  EXPECT_EQ(storedList().size(), 1u);
}

// A selection must be one of the list's addresses and is refused while a transaction is in flight;
// a valid one becomes active, zeroes the balance and is stored, and the next adoption picks it
// again.
TEST_F(ReceiveList, SelectingStoresTheChoiceWhichWinsAtTheNextOpen) {
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  fx.store->set(kReceiveListKey, json{{"acct", {own(1), own(2)}}}.dump());
  fx.openAs(descriptor);
  // The balance is seeded as {5, 6} so the test can see that a refused selection keeps it and a
  // valid one resets it.
  EngineTestPeer::state(*fx.engine).balance = {5, 6};

  try {
    fx.engine->selectReceiveAddress("elsewhere");
    FAIL() << "selected an address outside the list";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "That address is not one of your wallet's addresses.");
  }
  EXPECT_EQ(state().receiveAddress, descriptor.receiveAddress);
  EXPECT_EQ(state().balance.mature, 5u);
  EXPECT_TRUE(fx.stored(kReceiveActiveKey).is_null());

  EngineTestPeer::state(*fx.engine).txInFlight = true;
  EXPECT_THROW(fx.engine->selectReceiveAddress(own(2)), Error);
  EngineTestPeer::state(*fx.engine).txInFlight = false;

  fx.engine->selectReceiveAddress(own(2));
  EXPECT_EQ(state().receiveAddress, own(2));
  EXPECT_EQ(state().balance.mature, 0u);
  EXPECT_EQ(state().balance.pending, 0u);
  // Draining the io_context runs the balance read that the valid selection queued.
  fx.io.restart();
  fx.io.run();  // the fallback balance read never fails

  runToEnd(fx.io, fx.engine->lock());
  // After the lock, reopening adopts again and finds own(2) both stored as the choice and inside
  // the list.
  fx.openAs(fx.addStoredWallet("acct", phrase));
  EXPECT_EQ(state().receiveAddress, own(2));
}

TEST_F(ReceiveList, UsingAnAddressOutsideTheListGrowsItUntilTheNextAdoption) {
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  fx.store->set(kReceiveListKey, json{{"acct", {own(1), own(2), own(3)}}}.dump());
  fx.openAs(descriptor);

  // An empty address changes nothing in the list.
  fx.engine->useAccount("");
  EXPECT_EQ(state().receiveAddresses.size(), 3u);

  const std::string funded = own(25);
  // own(25) is derived by the phrase but not stored; using it appends it past the cap of three,
  // saves the longer list and adds it to the account's addresses.
  fx.engine->useAccount(funded);
  EXPECT_EQ(state().receiveAddress, funded);
  EXPECT_EQ(state().receiveAddresses, (std::vector<std::string>{own(1), own(2), own(3), funded}));
  EXPECT_EQ(storedList().size(), 4u);
  EXPECT_EQ(state().accountAddresses.back(), funded);
  fx.io.restart();
  fx.io.run();

  // Adoption trims the list back to the first three, so the used address drops out and the
  // descriptor's address becomes active again.
  EngineTestPeer::adoptAccount(*fx.engine, descriptor);
  EXPECT_EQ(state().receiveAddresses, (std::vector<std::string>{own(1), own(2), own(3)}));
  EXPECT_EQ(state().receiveAddress, descriptor.receiveAddress);  // the stored choice is outside the three
}

// Only addresses the account derives within the scan depth become receive
// addresses, whether the page asks or the stored list says so.
TEST_F(ReceiveList, AddressesThatAreNotTheAccountsAreRefusedAndDroppedFromTheStoredList) {
  // The foreign cases are another phrase's address, this phrase's address on another network, 10
  // KiB of filler, the index equal to MAX_SCAN_DEPTH (one past the last index derived) and one of
  // this phrase's addresses with 10 KiB appended.
  const std::string otherWallets = testing::receiveAddressOf(bip39Phrase(1), 1, "devnet");
  const std::string otherNetworks = testing::receiveAddressOf(phrase, 1, "testnet-10");
  const std::string beyondTheScanDepth = own(WalletEngine::MAX_SCAN_DEPTH);
  const std::string tenKilobytes(10 * 1024, 'x');
  const std::string longOwn = own(1) + std::string(10 * 1024, 'q');
  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  // Four foreign entries sit between own(1) and own(2) in acct's list, which matches the count of
  // four in the log line checked below; the "other" account holds a foreign address too and must
  // be left alone.
  fx.store->set(kReceiveListKey,
                json{{"acct", {own(1), otherWallets, otherNetworks, tenKilobytes, beyondTheScanDepth, own(2)}},
                     {"other", {otherWallets}}}
                    .dump());
  // The stored choice is foreign, so once it is filtered out the descriptor's address stays
  // active.
  fx.store->set(kReceiveActiveKey, json{{"acct", otherWallets}}.dump());
  fx.openAs(descriptor);

  EXPECT_EQ(state().receiveAddresses, (std::vector<std::string>{own(1), own(2)}));
  EXPECT_EQ(state().receiveAddress, descriptor.receiveAddress);
  EXPECT_EQ(storedList(), json({own(1), own(2)}));
  EXPECT_EQ(fx.stored(kReceiveListKey)["other"], json({otherWallets})) << "another account's list is its own";
  bool logged = false;
  for (const auto& [level, line] : fx.logLines) {
    if (line == "[wallet] dropped 4 stored receive address(es) that this wallet does not derive") logged = true;
  }
  EXPECT_TRUE(logged);

  for (const std::string& foreign : {otherWallets, otherNetworks, tenKilobytes, beyondTheScanDepth, longOwn,
                                     std::string("tavrodev:")}) {
    try {
      fx.engine->useAccount(foreign);
      ADD_FAILURE() << "used " << foreign.substr(0, 40);
    } catch (const EngineError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::InvalidInput);
      EXPECT_STREQ(error.what(), "That address is not one of your wallet's addresses.");
    }
  }
  EXPECT_EQ(state().receiveAddresses, (std::vector<std::string>{own(1), own(2)}));
  EXPECT_EQ(state().receiveAddress, descriptor.receiveAddress);
  EXPECT_EQ(storedList(), json({own(1), own(2)}));

  // The last index within the depth, on either chain, is the account's.
  fx.engine->useAccount(own(WalletEngine::MAX_SCAN_DEPTH - 1));
  fx.engine->useAccount(testing::changeAddressOf(phrase, 7, "devnet"));
  EXPECT_EQ(state().receiveAddress, testing::changeAddressOf(phrase, 7, "devnet"));
  EXPECT_EQ(state().receiveAddresses.size(), 4u);
  fx.io.restart();
  fx.io.run();
}

TEST_F(ReceiveList, ListingWithoutTheNodeStillShowsTheReceiveAddresses) {
  fx.initEngine();
  // With no SDK wallet yet, the listing is empty rather than failing.
  EXPECT_TRUE(runToEnd(fx.io, fx.engine->listAccounts()).empty());  // no SDK wallet yet

  sdk::AccountDescriptor descriptor = fx.addStoredWallet("acct", phrase);
  fx.store->set(kReceiveListKey, json{{"acct", {own(1), own(2)}}}.dump());
  fx.store->set(kReceiveActiveKey, json{{"acct", own(2)}}.dump());
  fx.openAs(descriptor);

  // The fake wallet has no node client: the balance call fails.
  std::vector<AddressBalance> listed = runToEnd(fx.io, fx.engine->listAccounts(30));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].address, own(2));
  EXPECT_TRUE(listed[0].isActive);
  EXPECT_EQ(listed[1].address, own(1));
  EXPECT_FALSE(listed[1].isActive);
  for (const AddressBalance& entry : listed) {
    EXPECT_EQ(entry.balanceTavi, 0u);
    EXPECT_EQ(entry.kind, "receive");
  }
}

// Traced: "active" comes first without any balance; then c0 (9); then r1 and c1, tied at 5, in
// candidate order; then "listed", kept at 0 because it is in the list. r0, at 0 and neither listed
// nor active, is left out.
TEST(AddressBalances, ActiveFirstThenHighestBalanceKeepingCandidateOrder) {
  const std::vector<AddressCandidate> candidates = {
      {"r0", "receive"}, {"r1", "receive"}, {"c0", "change"}, {"c1", "change"}, {"listed", "receive"},
      {"active", "receive"}};
  const std::map<std::string, sdk::Tavi> balances = {{"r1", 5}, {"c0", 9}, {"c1", 5}, {"r0", 0}};
  const std::vector<AddressBalance> ranked =
      rankAddressBalances(candidates, balances, {"listed"}, std::string("active"));
  std::vector<std::string> order;
  for (const AddressBalance& entry : ranked) order.push_back(entry.address);
  EXPECT_EQ(order, (std::vector<std::string>{"active", "c0", "r1", "c1", "listed"}));
  EXPECT_EQ(ranked[1].kind, "change");
  EXPECT_EQ(ranked[1].balanceTavi, 9u);
}

// With a depth of 2, the candidates are receive 0 and 1, change 0 and 1, then the extras: receive1
// appears in both the derived and the listed sets but is placed once, at index 1, and "extra"
// appears in both the listed set and as the active address but is placed once, at the end, giving
// five.
TEST(AddressBalances, CandidatesListEachAddressOnceAtItsFirstPlace) {
  const std::string phrase = bip39Phrase(0);
  const sdk::PublicKeyGenerator generator = publicGeneratorOf(phrase);
  const std::string receive1 = testing::receiveAddressOf(phrase, 1);
  const std::vector<AddressCandidate> candidates =
      addressCandidates(&generator, "mainnet", 2, {receive1, "extra"}, std::string("extra"));
  ASSERT_EQ(candidates.size(), 5u);
  EXPECT_EQ(candidates[1].address, receive1);
  EXPECT_EQ(candidates[2].address, testing::changeAddressOf(phrase, 0));
  EXPECT_EQ(candidates[2].kind, "change");
  EXPECT_EQ(candidates[4].address, "extra");
  // A generator that fails (unknown network) adds nothing.
  EXPECT_EQ(addressCandidates(&generator, "nonet", 2, {"a"}, std::nullopt).size(), 1u);
}

}  // namespace
}  // namespace tavro::engine
