// The engine's local activity list and its reading of incoming transfers.
#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine/coins/coins_test_support.h"
#include "engine/engine_test_peer.h"

namespace tavro::engine::testing {

namespace {

namespace asio = boost::asio;
using Fixture = CoinsFixture;
constexpr const char* kAddress = CoinsFixture::kAddress;
// Every explorer failure, whatever its kind, must surface as exactly this text.
constexpr char kUnreachable[] = "Explorer API unreachable — transaction history not updated.";

// Builds an outgoing entry with the given id and timestamp; the sender defaults to the fixture's
// own address.
ActivityEntry sent(std::string id, int64_t timestamp, std::optional<std::string> from = std::string(kAddress)) {
  return {std::move(id), "outgoing", "out", 5, timestamp, std::move(from)};
}

TEST(ActivityEngine, ParallelRecordsAreNeverLost) {
  Fixture f;
  // Eight submissions finishing in the same turns of the loop, as
  // consolidation's workers do.
  int finished = 0;
  for (int i = 0; i < 8; ++i) {
    // Each coroutine yields i % 3 times before recording, so i = 0, 3, 6 record in the same turn,
    // 1, 4, 7 one turn later and 2, 5 two turns later.
    asio::co_spawn(
        f.io,
        [](WalletEngine& engine, int i) -> asio::awaitable<void> {
          for (int turn = 0; turn < i % 3; ++turn) co_await asio::post(asio::use_awaitable);
          engine.activity().log().record(ActivityEntry{"tx" + std::to_string(i), "consolidate", "other", 10, i, kAddress});
        }(*f.engine, i),
        [&finished](std::exception_ptr) { ++finished; });
  }
  // Waits up to 200 × 20 ms for all eight.
  for (int wait = 0; wait < 200 && finished < 8; ++wait) f.settle(std::chrono::milliseconds(20));
  ASSERT_EQ(finished, 8);
  std::vector<ActivityEntry> list = f.engine->readLocalActivity();
  std::set<std::string> ids;
  for (const ActivityEntry& e : list) ids.insert(e.id);
  // Eight distinct ids show no concurrent record overwrote another's write.
  EXPECT_EQ(ids.size(), 8u);
}

TEST(ActivityEngine, StoreFaultsNeverFailAndDamageIsReplaced) {
  Fixture f;
  // Stored text that is not JSON reads as an empty list, and the next record replaces it.
  f.store->set(kActivityKey, "{not json");
  EXPECT_TRUE(f.engine->readLocalActivity().empty());
  f.engine->activity().log().record(sent("a", 1));
  ASSERT_EQ(f.engine->readLocalActivity().size(), 1u);

  // With every write failing, neither recording "b" nor clearing may throw, and the stored list
  // stays as it was: "a" alone.
  f.store->setWriteFailureHook([](std::string_view) { return true; });
  EXPECT_NO_THROW(f.engine->activity().log().record(sent("b", 2)));
  EXPECT_NO_THROW(f.engine->clearLocalActivity());
  f.store->setWriteFailureHook(nullptr);
  EXPECT_EQ(f.engine->readLocalActivity().size(), 1u);
}

TEST(ActivityEngine, ClearForgetsActivityAndOlderRecords) {
  Fixture f;
  f.engine->activity().log().record(sent("a", 1));
  // Keys of older record formats, plus the current receive list.
  for (const char* key : {"tavro.wallet.received.v1", "tavro.wallet.receivelist.v1", "tavro.wallet.receiveactive.v1",
                          "tavro.wallet.receivelist.v2"}) {
    f.store->set(key, "[]");
  }
  f.engine->clearLocalActivity();
  EXPECT_FALSE(f.store->get(kActivityKey));
  EXPECT_FALSE(f.store->get("tavro.wallet.received.v1"));
  EXPECT_FALSE(f.store->get("tavro.wallet.receivelist.v1"));
  EXPECT_FALSE(f.store->get("tavro.wallet.receiveactive.v1"));
  EXPECT_TRUE(f.store->get("tavro.wallet.receivelist.v2"));  // the current list stays
}

TEST(ActivityEngine, HistoryFollowsTheActiveReceiveAddress) {
  Fixture f;
  f.engine->activity().log().record(sent("mine", 10));
  f.engine->activity().log().record(sent("other", 20, std::string(Fixture::kOtherAddress)));
  // With no account open the history is empty even though entries exist.
  EXPECT_TRUE(f.run(f.engine->history()).empty());  // no wallet open

  f.openAccount();
  std::vector<ActivityEntry> mine = f.run(f.engine->history());
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].id, "mine");
  // The history keeps only entries whose sender is the active receive address; with none set, all
  // entries are returned, and history(1) caps the count at one.
  EngineTestPeer::state(*f.engine).receiveAddress = Fixture::kOtherAddress;
  EXPECT_EQ(f.run(f.engine->history())[0].id, "other");
  EngineTestPeer::state(*f.engine).receiveAddress.reset();
  EXPECT_EQ(f.run(f.engine->history()).size(), 2u);
  EXPECT_EQ(f.run(f.engine->history(1)).size(), 1u);
}

TEST(ActivityEngine, ReceivedEntriesReadTheExplorerOfTheNetwork) {
  Fixture f;
  f.explorer = [](std::string) -> asio::awaitable<HttpResponse> {
    co_return HttpResponse{200, R"({"transactions":[
      {"tx_id":"in1","amount_tavi":150000000.4,"is_spend":false,"daa_score":7,"is_coinbase":false},
      {"tx_id":"out","amount_tavi":10,"is_spend":true,"daa_score":9},
      {"tx_id":"in2","amount_tavi":5,"is_spend":false,"daa_score":8,"is_coinbase":true}]})"};
  };
  // Without an open account no explorer request is made, which is why only one URL is recorded
  // below.
  EXPECT_TRUE(f.run(f.engine->receivedEntries()).empty());  // no wallet: nothing asked
  f.openAccount();
  std::vector<ReceivedEntry> got = f.run(f.engine->receivedEntries(500));
  ASSERT_EQ(f.explorerUrls.size(), 1u);
  // The address is percent-encoded (':' as %3A) and the limit sent is 100 although 500 was asked
  // for.
  EXPECT_EQ(f.explorerUrls[0], "http://explorer.test:8080/api/v1/addresses/tavrodev%3Aqqcoinsfixtureaddressone?limit=100");
  // The spend is dropped, the fractional amount is truncated, and in2, with the higher daa_score,
  // comes before in1, the reverse of the answer's order.
  std::vector<ReceivedEntry> expected = {{"in2", 5, 8, true}, {"in1", 150000000, 7, false}};
  EXPECT_EQ(got, expected);
}

// While a screen watches the overview, the engine refreshes its lists itself:
// afresh for another receive address, silently for another balance, and not
// at all once unwatched.
TEST(ActivityEngine, AWatchedOverviewFollowsTheAddressAndTheBalance) {
  Fixture f;
  int explorerReads = 0;
  f.explorer = [&explorerReads](std::string) -> asio::awaitable<HttpResponse> {
    ++explorerReads;
    co_return HttpResponse{200, R"({"transactions":[
      {"tx_id":"in1","amount_tavi":5,"is_spend":false,"daa_score":7,"is_coinbase":true}]})"};
  };
  f.engine->activity().log().record(sent("mine", 10));
  f.openAccount();
  const OverviewLists& lists = f.engine->overviewLists();
  // Waits up to 100 × 20 ms until a load has finished and none is running.
  auto settleUntilLoaded = [&] {
    for (int wait = 0; wait < 100 && (!lists.loadedOnce || lists.loading); ++wait) f.settle(std::chrono::milliseconds(20));
    ASSERT_TRUE(lists.loadedOnce);
  };

  f.engine->watchOverview();
  settleUntilLoaded();
  ASSERT_EQ(lists.sent.size(), 1u);
  EXPECT_EQ(lists.sent[0].id, "mine");
  EXPECT_EQ(lists.received, (std::vector<ReceivedEntry>{{"in1", 5, 7, true}}));
  EXPECT_EQ(explorerReads, 1);

  // A balance change refreshes quietly: the shown lists stay loaded while the explorer is read
  // again.
  EngineTestPeer::state(*f.engine).balance.pending += 1;
  f.engine->emit();
  EXPECT_TRUE(lists.loadedOnce) << "a silent refresh keeps what is shown";
  for (int wait = 0; wait < 100 && explorerReads < 2; ++wait) f.settle(std::chrono::milliseconds(20));
  EXPECT_EQ(explorerReads, 2);

  EngineTestPeer::state(*f.engine).receiveAddress = Fixture::kOtherAddress;
  f.engine->emit();
  // A new receive address clears the lists as soon as emit runs, before any reload.
  EXPECT_FALSE(lists.loadedOnce) << "another address starts afresh";
  EXPECT_TRUE(lists.sent.empty());
  settleUntilLoaded();
  EXPECT_TRUE(lists.sent.empty()) << "nothing was sent from the other address";

  f.engine->unwatchOverview();
  // After unwatching, a balance change must cause no further explorer read within 100 ms.
  const int reads = explorerReads;
  EngineTestPeer::state(*f.engine).balance.pending += 1;
  f.engine->emit();
  f.settle(std::chrono::milliseconds(100));
  EXPECT_EQ(explorerReads, reads);
}

TEST(ActivityEngine, UnusableExplorerAnswersGiveTheMessage) {
  // A failing status, a body that is not JSON, and a 200 answer carrying an error member all count
  // as unusable.
  const std::pair<const char*, HttpResponse> answers[] = {
      {"server error", {500, R"({"transactions":[]})"}},
      {"not json", {200, "<html>busy</html>"}},
      {"error member", {200, R"({"error":"rate limited","transactions":[]})"}},
  };
  for (const auto& answer : answers) {
    const char* name = answer.first;
    const HttpResponse& response = answer.second;
    // A fresh fixture per answer, so no earlier result is reused.
    Fixture f;
    f.openAccount();
    f.explorer = [response](std::string) -> asio::awaitable<HttpResponse> { co_return response; };
    EXPECT_EQ(f.failure(f.engine->receivedEntries()), kUnreachable) << name;
  }
  Fixture f;
  f.openAccount();
  f.explorer = [](std::string) -> asio::awaitable<HttpResponse> { throw Error("connection refused"); };
  EXPECT_EQ(f.failure(f.engine->receivedEntries()), kUnreachable);

  // A usable answer without a transaction list is an empty history.
  f.explorer = [](std::string) -> asio::awaitable<HttpResponse> { co_return HttpResponse{200, R"({"balance":3})"}; };
  EXPECT_TRUE(f.run(f.engine->receivedEntries()).empty());
}

TEST(ActivityEngine, ExplorerThatNeverAnswersTimesOutWithTheMessage) {
  Fixture f;
  f.openAccount();
  // The gate is never opened during the call, so the engine must give up on its own timeout.
  auto never = std::make_shared<Gate>(f.io);
  f.explorer = [never](std::string) -> asio::awaitable<HttpResponse> {
    co_await never->wait();
    co_return HttpResponse{200, "{}"};
  };
  EXPECT_EQ(f.failure(f.engine->receivedEntries()), kUnreachable);
  // Opening the gate at the end lets the suspended explorer coroutine finish before the fixture is
  // destroyed.
  never->open();
}

}  // namespace
}  // namespace tavro::engine::testing
