// The encrypted conversation store: the record's exact form, every fault
// reading as an empty list, and saves that never lose the previous record.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <future>
#include <map>

#include "chat/chat_saves.h"
#include "chat/chat_store.h"
#include "chat/chat_store_worker.h"
#include "chat/chat_view.h"
#include "sdk/error.h"

namespace tavro::chat {
namespace {

using nlohmann::json;

// Two chat keys in hex, and one address per network that differ only in their prefix.
const std::string kKeyA = "1f" + std::string(62, 'a');
const std::string kKeyB = "2e" + std::string(62, 'b');
const std::string kMainnetAddress = "tavro:qz" + std::string(59, 'q');
const std::string kTestnetAddress = "tavrotest:qz" + std::string(59, 'q');

// Plain map store; refuse makes set() throw before anything is written, as a full disk would.
class MemoryRecords : public ChatRecordStore {
 public:
  std::optional<std::string> get(std::string_view key) override {
    auto it = records.find(std::string(key));
    if (it == records.end()) return std::nullopt;
    return it->second;
  }
  void set(std::string_view key, std::string_view value) override {
    if (refuse) throw Error("disk full");
    records[std::string(key)] = std::string(value);
  }
  std::map<std::string, std::string> records;
  bool refuse = false;
};

// Sets every member so that round trips cover them all; ids repeat every ten messages, and the
// question mixes accented, CJK and emoji text.
ChatMessage answeredMessage(int i) {
  ChatMessage m;
  m.id = std::string(63, 'c') + std::to_string(i % 10);
  m.question = "Question " + std::to_string(i) + " — ça va? 日本語 🙂";
  m.model = "kimi-linear-48b";
  m.maxTokens = 2048;
  m.costTavi = 280'000'000;
  m.sentAt = 1'768'000'000'000 + i;
  m.seedHex = std::string(72, 'd');
  m.recipients = 3;
  m.contextUsed = 1;
  m.status = kStatusAnswered;
  m.factsBytes = 1234;
  m.sources = std::vector<ChatSource>{{"A title", "https://example.org/a"}};
  // Quotes and a newline in the answer exercise JSON escaping.
  m.answer = "An answer with \"quotes\" and a line\nbreak.";
  m.responder = std::string(64, 'e');
  m.answeredAt = m.sentAt + 5000;
  return m;
}

// Each conversation gets messagesEach answered messages, then one pending message left at its
// defaults; conversation ids are 16 characters and repeat every ten conversations.
ChatList sampleList(size_t conversations, size_t messagesEach) {
  ChatList list;
  for (size_t c = 0; c < conversations; ++c) {
    ChatConversation conversation{std::string(15, 'a') + std::to_string(c % 10), "Title " + std::to_string(c),
                                  1'700'000'000'000, 1'700'000'000'500, {}};
    for (size_t m = 0; m < messagesEach; ++m) conversation.messages.push_back(answeredMessage(static_cast<int>(m)));
    ChatMessage pending;
    pending.id = std::string(64, 'f');
    pending.question = "still waiting";
    conversation.messages.push_back(pending);
    list.push_back(std::move(conversation));
  }
  return list;
}

// An independent AES-256-GCM encryption of `plaintext` into a record, so
// the format is checked against more than our own sealing.
std::string recordOf(std::string_view plaintext, const std::string& keyHex) {
  const ChatStoreKey key = deriveChatStoreKey(keyHex);
  // A fixed 12-byte nonce; the record's iv is its base64.
  const uint8_t nonce[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // GCM ciphertext is as long as the plaintext, and the 16-byte tag is written right after it, so
  // data is the ciphertext followed by the tag.
  sdk::Bytes out(plaintext.size() + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, total = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, reinterpret_cast<const uint8_t*>(plaintext.data()),
                              static_cast<int>(plaintext.size())), 1);
  total = n;
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx, out.data() + total, &n), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plaintext.size()), 1);
  EVP_CIPHER_CTX_free(ctx);
  // No associated data is passed, so the record opens from the key, iv and data alone.
  return json{{"iv", base64Encode(std::span<const uint8_t>(nonce, 12))}, {"data", base64Encode(out)}}.dump();
}

TEST(ChatStore, RoundTripsEveryMemberUnderTheAddressKey) {
  MemoryRecords store;
  const ChatList list = sampleList(3, 2);
  saveChats(store, kMainnetAddress, kKeyA, list);
  ASSERT_EQ(store.records.size(), 1u);
  // The record key is "tavro.chats.v1." followed by the address, and one save writes one record.
  EXPECT_EQ(store.records.begin()->first, "tavro.chats.v1." + kMainnetAddress);
  EXPECT_EQ(loadChats(store, kMainnetAddress, kKeyA), list);
}

TEST(ChatStore, RecordIsIvThenDataAndHoldsNoPlaintext) {
  MemoryRecords store;
  saveChats(store, kMainnetAddress, kKeyA, sampleList(1, 1));
  const std::string& record = store.records.begin()->second;
  // The dump writes iv before data.
  EXPECT_TRUE(record.starts_with(R"({"iv":")")) << record;
  EXPECT_EQ(record.find("Question"), std::string::npos);
  EXPECT_EQ(record.find("kimi"), std::string::npos);
}

TEST(ChatStore, EmptyListRecordHasTheSmallestSizes) {
  MemoryRecords store;
  saveChats(store, kMainnetAddress, kKeyA, {});
  const json record = json::parse(store.records.begin()->second);
  // 16 base64 characters decode to the 12-byte nonce.
  EXPECT_EQ(record["iv"].get<std::string>().size(), 16u);
  EXPECT_EQ(record["data"].get<std::string>().size(), 24u);  // "[]" + tag = 18 bytes
  EXPECT_TRUE(loadChats(store, kMainnetAddress, kKeyA).empty());
}

TEST(ChatStore, OpensARecordMadeByAnIndependentEncryption) {
  const ChatList list = sampleList(1, 1);
  const std::string plaintext = chatListToJson(list).dump();
  // Opening a record sealed here with plain OpenSSL checks the format the store reads, not just
  // that it opens its own output.
  EXPECT_EQ(openChatRecord(recordOf(plaintext, kKeyA), kKeyA), list);
}

TEST(ChatStore, SavingTwiceGivesTwoRecordsThatLoadTheSame) {
  MemoryRecords first, second;
  const ChatList list = sampleList(2, 1);
  saveChats(first, kMainnetAddress, kKeyA, list);
  saveChats(second, kMainnetAddress, kKeyA, list);
  // A fresh iv on each save makes two sealings of the same list differ, while both load the same
  // list.
  EXPECT_NE(first.records.begin()->second, second.records.begin()->second);
  EXPECT_NE(json::parse(first.records.begin()->second)["iv"], json::parse(second.records.begin()->second)["iv"]);
  EXPECT_EQ(loadChats(first, kMainnetAddress, kKeyA), list);
  EXPECT_EQ(loadChats(second, kMainnetAddress, kKeyA), list);
}

TEST(ChatStore, EachNetworkKeepsItsOwnRecord) {
  MemoryRecords store;
  const ChatList mainnet = sampleList(1, 1);
  const ChatList testnet = sampleList(2, 0);
  saveChats(store, kMainnetAddress, kKeyA, mainnet);
  saveChats(store, kTestnetAddress, kKeyA, testnet);
  // The two addresses give two record keys in one store, and each loads its own list.
  EXPECT_EQ(store.records.size(), 2u);
  EXPECT_EQ(loadChats(store, kMainnetAddress, kKeyA), mainnet);
  EXPECT_EQ(loadChats(store, kTestnetAddress, kKeyA), testnet);
}

TEST(ChatStore, ListsLargerThanOneBase64SliceRoundTrip) {
  MemoryRecords store;
  // 40 conversations of 7 messages make data longer than three slices, so the sliced encoding must
  // join without seams.
  const ChatList list = sampleList(40, 6);
  saveChats(store, kMainnetAddress, kKeyA, list);
  const json record = json::parse(store.records.begin()->second);
  const auto data = base64Decode(record["data"].get<std::string>());
  ASSERT_TRUE(data);
  ASSERT_GT(data->size(), 3 * kBase64SliceBytes);
  // The sliced text is the base64 of the whole output.
  std::string whole(((data->size() + 2) / 3) * 4, '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(whole.data()), data->data(), static_cast<int>(data->size()));
  EXPECT_EQ(record["data"].get<std::string>(), whole);
  EXPECT_EQ(loadChats(store, kMainnetAddress, kKeyA), list);
}

TEST(ChatStore, EveryFaultLoadsAnEmptyListAndLeavesTheRecord) {
  MemoryRecords store;
  saveChats(store, kMainnetAddress, kKeyA, sampleList(1, 1));
  const std::string good = store.records.begin()->second;
  const json parsed = json::parse(good);
  auto flipped = *base64Decode(parsed["data"].get<std::string>());
  // Flipping one bit of the sealed bytes makes the GCM tag check fail.
  flipped[flipped.size() / 2] ^= 0x04;
  json flippedRecord = parsed;
  flippedRecord["data"] = base64Encode(flipped);
  json shortIv = parsed;
  // Eight base64 characters decode to 6 bytes, short of a 12-byte nonce.
  shortIv["iv"] = "AAAAAAAA";

  struct Case {
    const char* name;
    std::string record;
    std::string key;
  };
  // Each case is a way a record can fail, from the wrong key through malformed JSON and base64 to
  // a plaintext that decrypts but is not a list; "AAAA" decodes to 3 bytes, less than the 16-byte
  // tag.
  const Case cases[] = {
      {"other wallet's key", good, kKeyB},
      {"one flipped bit", flippedRecord.dump(), kKeyA},
      {"damaged JSON", good.substr(0, good.size() - 3), kKeyA},
      {"not an object", "[1,2]", kKeyA},
      {"members missing", R"({"iv":"AAAAAAAAAAAAAAAA"})", kKeyA},
      {"members of the wrong type", R"({"iv":1,"data":2})", kKeyA},
      {"bad base64", R"({"iv":"AAAAAAAAAAAAAAAA","data":"@@@@"})", kKeyA},
      {"nonce of 6 bytes", shortIv.dump(), kKeyA},
      {"data shorter than a tag", R"({"iv":"AAAAAAAAAAAAAAAA","data":"AAAA"})", kKeyA},
      {"plaintext is an object", recordOf(R"({"conversations":[]})", kKeyA), kKeyA},
      {"plaintext is not JSON", recordOf("not json", kKeyA), kKeyA},
      {"invalid chat key", good, "zz"},
  };
  // Every case loads as an empty list and leaves the stored text untouched, so loading never
  // rewrites the record.
  for (const Case& c : cases) {
    store.records.begin()->second = c.record;
    EXPECT_TRUE(loadChats(store, kMainnetAddress, c.key).empty()) << c.name;
    EXPECT_EQ(store.records.begin()->second, c.record) << c.name;
  }
  // An address with no record at all also loads empty.
  EXPECT_TRUE(loadChats(store, kTestnetAddress, kKeyA).empty()) << "no record";
}

TEST(ChatStore, ARefusedSaveFailsAndKeepsThePreviousRecord) {
  MemoryRecords store;
  const ChatList before = sampleList(1, 1);
  saveChats(store, kMainnetAddress, kKeyA, before);
  store.refuse = true;
  // The refused write throws, and the earlier record still loads as it was.
  EXPECT_THROW(saveChats(store, kMainnetAddress, kKeyA, sampleList(2, 2)), Error);
  store.refuse = false;
  EXPECT_EQ(loadChats(store, kMainnetAddress, kKeyA), before);
  // An invalid key makes a save throw, whereas a load with one just returns an empty list.
  EXPECT_THROW(saveChats(store, kMainnetAddress, "not hex", before), Error);
}

TEST(ChatStore, ReadsStoredListsLeniently) {
  const json stored = json::parse(R"([
    {"messages":[{"status":"answered","answer":"hi","sentAt":12.0,"costTavi":"80000000","question":7,
                  "sources":[{"url":"https://x"},3]}, "junk"],
     "updatedAt":5,"id":"0123456789abcdef","title":"T","createdAt":4},
    42,
    {"id":"fedcba9876543210"}
  ])");
  // Non-object entries are dropped at each level, members of the wrong type fall back to defaults,
  // a whole-valued float reads as an integer, and costTavi is read from its decimal string.
  const ChatList list = chatListFromJson(stored);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "0123456789abcdef");
  ASSERT_EQ(list[0].messages.size(), 1u);
  const ChatMessage& m = list[0].messages[0];
  EXPECT_EQ(m.answer, "hi");
  EXPECT_EQ(m.sentAt, 12);
  EXPECT_EQ(m.costTavi, 80'000'000u);
  // question was 7, not a string, so it reads as empty.
  EXPECT_EQ(m.question, "");
  // The source without a title keeps its url, and the number 3 is dropped.
  EXPECT_EQ(m.sources, (std::vector<ChatSource>{{"", "https://x"}}));
  EXPECT_FALSE(m.error);
  // A conversation holding only an id is kept, with no messages.
  EXPECT_TRUE(list[1].messages.empty());
}

TEST(ChatSaveOrder, AnOlderListNeverReplacesANewerOne) {
  ChatSaveOrder order;
  // Tickets from begin() rise; once the later ticket may write, the earlier one may not, and a
  // ticket begun afterwards may write again.
  const uint64_t first = order.begin();
  const uint64_t second = order.begin();
  EXPECT_TRUE(order.mayWrite(second));
  EXPECT_FALSE(order.mayWrite(first));  // finished late: dropped
  const uint64_t third = order.begin();
  EXPECT_TRUE(order.mayWrite(third));
}

TEST(ChatSaveOrder, TellsWhetherASaveBegunEarlierIsInFlight) {
  ChatSaveOrder order;
  const uint64_t first = order.begin();
  const uint64_t second = order.begin();
  const uint64_t third = order.begin();
  // earlierInFlight() looks only at unfinished saves begun before the given ticket, so second
  // finishing does not clear first.
  EXPECT_FALSE(order.earlierInFlight(first));
  order.finish(second);  // ends before an older save
  EXPECT_TRUE(order.earlierInFlight(third));
  order.finish(first);
  EXPECT_FALSE(order.earlierInFlight(third));
}

TEST(ChatStoreWorker, SealsAndOpensOffTheCallersThreadInSaveOrder) {
  MemoryRecords store;
  ChatSaveOrder order;
  // Two worker threads let the large older save and the small newer one seal at the same time; the
  // order the saves began in, not the order they finish in, decides the record.
  boost::asio::thread_pool worker(2);
  boost::asio::io_context io;
  const ChatList older = sampleList(30, 5);
  const ChatList newer = sampleList(1, 1);
  auto first = boost::asio::co_spawn(io,
                                     saveChatsOnWorker(store, order, order.begin(), worker.get_executor(),
                                                       kMainnetAddress, sdk::SecretString(kKeyA), older),
                                     boost::asio::use_future);
  auto second = boost::asio::co_spawn(io,
                                      saveChatsOnWorker(store, order, order.begin(), worker.get_executor(),
                                                        kMainnetAddress, sdk::SecretString(kKeyA), newer),
                                      boost::asio::use_future);
  io.run();
  first.get();
  EXPECT_TRUE(second.get());  // the newest list is always written
  io.restart();
  auto loaded = boost::asio::co_spawn(
      io, loadChatsOnWorker(store, worker.get_executor(), kMainnetAddress, sdk::SecretString(kKeyA)),
      boost::asio::use_future);
  io.run();
  // Loading on the worker returns the newer list.
  EXPECT_EQ(loaded.get().list, newer);
}

// Saves whose sealing waits on a worker the test runs by hand, so a save of
// the open list can still be in flight when a sent message is added to the
// record of the closed chat.
class HeldSealing : public ::testing::Test {
 protected:
  // Runs the event side and the worker until neither has anything to do.
  void settle() {
    // poll() leaves a context stopped when it runs dry, so both contexts restart each round; the
    // loop ends on a round where neither ran a handler.
    for (;;) {
      events.restart();
      worker.restart();
      if (events.poll() + worker.poll() == 0) return;
    }
  }
  template <typename T>
  std::future<T> spawn(boost::asio::awaitable<T> operation) {
    // Polling right after spawning runs the operation up to its first wait on the worker, so
    // operations spawned one after another begin in that order.
    auto done = boost::asio::co_spawn(events, std::move(operation), boost::asio::use_future);
    events.restart();
    events.poll();  // up to the first wait on the worker
    return done;
  }
  static ChatMessage sentMessage(char id) {
    ChatMessage m;
    m.id = std::string(64, id);
    m.question = "sent while the chat closed";
    return m;
  }
  // The stored list as JSON, so a failure shows what came back.
  std::string stored() { return chatListToJson(loadChats(store, kMainnetAddress, kKeyA)).dump(1); }

  MemoryRecords store;
  boost::asio::io_context events;
  boost::asio::io_context worker;
  // The saves' sealing runs on the hand-run worker context.
  ChatSaves saves{store, worker.get_executor()};
  const ChatIdentity key{kMainnetAddress, sdk::SecretString(kKeyA)};
};

TEST_F(HeldSealing, AnAdditionKeepsTheChangeSavedJustBeforeTheClose) {
  // The record first holds two conversations.
  saveChats(store, kMainnetAddress, kKeyA, sampleList(2, 1));
  ChatList closing = sampleList(2, 1);
  closing.pop_back();  // the user deleted a conversation, then closed the chat
  auto saved = spawn(saves.save(key, closing));
  const ChatMessage sent = sentMessage('9');
  // The addition is spawned while the save of the closing list is still held on the worker.
  auto added = spawn(saves.addToRecord(key, closing[0].id, sent));
  settle();
  saved.get();
  added.get();
  addSentMessage(closing, closing[0].id, sent);
  // The record ends as the closing list plus the sent message, so the deleted conversation does
  // not come back from the older record.
  EXPECT_EQ(stored(), chatListToJson(closing).dump(1));
}

TEST_F(HeldSealing, TwoAdditionsToAClosedChatAreBothKept) {
  saveChats(store, kMainnetAddress, kKeyA, sampleList(1, 0));
  ChatList expected = sampleList(1, 0);
  const std::string conversationId = expected[0].id;
  // Two additions to one conversation, both held before either seals; neither may be lost to the
  // other.
  auto first = spawn(saves.addToRecord(key, conversationId, sentMessage('7')));
  auto second = spawn(saves.addToRecord(key, conversationId, sentMessage('8')));
  settle();
  first.get();
  second.get();
  addSentMessage(expected, conversationId, sentMessage('7'));
  addSentMessage(expected, conversationId, sentMessage('8'));
  EXPECT_EQ(stored(), chatListToJson(expected).dump(1));
}

TEST_F(HeldSealing, ARefusedSaveDoesNotHoldUpALaterAddition) {
  saveChats(store, kMainnetAddress, kKeyA, sampleList(1, 0));
  // Every write is refused, so the save fails; the addition queued behind it must finish with its
  // own error rather than wait forever.
  store.refuse = true;
  auto saved = spawn(saves.save(key, sampleList(1, 1)));
  const std::string conversationId = sampleList(1, 0)[0].id;
  auto added = spawn(saves.addToRecord(key, conversationId, sentMessage('6')));
  settle();
  EXPECT_THROW(saved.get(), Error);
  ASSERT_EQ(added.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_THROW(added.get(), Error);  // refused too, but not left waiting
}

TEST(ConversationTitle, CutsAt42UnitsTrimmedWithAnEllipsis) {
  struct Case {
    std::string question, title;
  };
  // Lengths count units in which the emoji takes two, and trailing spaces are trimmed before the
  // ellipsis: the 47-unit case cut at 42 is 40 x's and two spaces, trimmed to 40 x's.
  const Case cases[] = {
      {"Short question", "Short question"},
      {std::string(42, 'x'), std::string(42, 'x')},
      {std::string(43, 'x'), std::string(42, 'x') + "…"},
      {std::string(40, 'x') + "   tail", std::string(40, 'x') + "…"},
      // 41 units, then an emoji of 2 units that does not fit whole.
      {std::string(41, 'x') + "🙂🙂", std::string(41, 'x') + "…"},
  };
  for (const Case& c : cases) EXPECT_EQ(conversationTitle(c.question), c.title) << c.question;
}

}  // namespace
}  // namespace tavro::chat
