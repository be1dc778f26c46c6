// The chat's view rules without a session: where a sent message lands,
// which polls settle a message, what closing forgets; and how typed text
// and a continuation become the one send path's request.
#include <gtest/gtest.h>

#include "chat/chat_send.h"
#include "chat/chat_view.h"

namespace tavro::chat {
namespace {

// Only id, question and sentAt are set; the status keeps its default, and the settle test shows
// that such a message counts as pending, since view.pending() still lists m2.
ChatMessage pendingMessage(std::string id, std::string question, int64_t sentAt) {
  ChatMessage message;
  message.id = std::move(id);
  message.question = std::move(question);
  message.sentAt = sentAt;
  return message;
}

TEST(ChatView, ASentMessageJoinsItsConversationOrBeginsOneFirstInTheList) {
  // The brace fields are read by the assertions as id, title, createdAt, updatedAt and messages:
  // "bb" starts created at 1 and updated at 3.
  ChatList list{{"aa", "Older", 1, 2, {}}, {"bb", "Other", 1, 3, {}}};
  // Sending into a listed conversation keeps it at its place (index 1), appends the message and
  // moves only updatedAt, here from 3 to the send time 50.
  addSentMessage(list, "bb", pendingMessage("m1", "follow-up", 50));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].messages.size(), 1u);
  EXPECT_EQ(list[1].updatedAt, 50);
  EXPECT_EQ(list[1].createdAt, 1);

  // An unknown id starts a new conversation in front, titled with the question and created at the
  // send time 60; holdsMessage then finds m2 anywhere in the list.
  addSentMessage(list, "cc", pendingMessage("m2", "A brand new question", 60));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "cc");
  EXPECT_EQ(list[0].title, "A brand new question");
  EXPECT_EQ(list[0].createdAt, 60);
  EXPECT_TRUE(holdsMessage(list, "m2"));
  EXPECT_FALSE(holdsMessage(list, "m3"));
}

TEST(ChatView, OnlyAPendingMessageStillListedIsSettled) {
  ChatView view;
  view.open(WebMode::Auto);
  view.showLoaded({{"aa", "Q", 1, 1, {pendingMessage("m1", "Q", 1), pendingMessage("m2", "Q2", 1)}}}, false);
  const uint64_t version = view.listVersion();
  const MessageRef first{"aa", "m1"};

  // A default PollOutcome is a waiting one: settle returns false and listVersion stays the same,
  // so no redraw is owed.
  EXPECT_FALSE(view.settle(first, PollOutcome{}, 10)) << "a waiting outcome changes nothing";
  EXPECT_EQ(view.listVersion(), version);
  // An answered outcome at time 20 marks m1 answered, bumps listVersion and moves the
  // conversation's updatedAt to 20.
  EXPECT_TRUE(view.settle(first, {PollOutcome::Kind::Answered, "hi", "miner", {}}, 20));
  EXPECT_GT(view.listVersion(), version);
  EXPECT_EQ(view.list()[0].messages[0].status, kStatusAnswered);
  EXPECT_EQ(view.list()[0].updatedAt, 20);
  // A later failed outcome for m1 is ignored because m1 is no longer pending, so its error stays
  // unset.
  EXPECT_FALSE(view.settle(first, {PollOutcome::Kind::Failed, {}, {}, "late"}, 30)) << "settled once";
  EXPECT_FALSE(view.list()[0].messages[0].error);
  ASSERT_EQ(view.pending().size(), 1u);
  EXPECT_EQ(view.pending()[0].messageId, "m2");

  // Removing "aa" also drops m2 from what can be settled, and a second remove of the same id
  // returns false.
  EXPECT_TRUE(view.remove("aa"));
  EXPECT_FALSE(view.selectedId()) << "the deleted conversation was selected";
  EXPECT_FALSE(view.settle({"aa", "m2"}, {PollOutcome::Kind::Failed, {}, {}, "gone"}, 40));
  EXPECT_FALSE(view.remove("aa"));
}

TEST(ChatView, ClosingForgetsTheListFlagsAndPagingButKeepsThePickedTier) {
  ChatView view;
  view.open(WebMode::On);
  view.showLoaded({{"aa", "Q", 1, 1, {}}}, true);
  view.showMore();
  view.pickTier(1);
  view.setSending(true);
  view.setErrorLine("Balance too low.");
  view.setTick(5);
  const uint64_t openEpoch = view.openEpoch();
  // close() resets everything checked below except the picked tier, and it changes openEpoch.
  view.close();

  EXPECT_FALSE(view.isOpen());
  EXPECT_NE(view.openEpoch(), openEpoch);
  EXPECT_TRUE(view.list().empty());
  EXPECT_FALSE(view.loaded());
  EXPECT_FALSE(view.selectedId());
  EXPECT_FALSE(view.historyNotice());
  // Paging goes back to a single page of kConversationsPerPage after showMore.
  EXPECT_EQ(view.listShown(), kConversationsPerPage);
  EXPECT_FALSE(view.sending());
  EXPECT_FALSE(view.errorLine());
  EXPECT_FALSE(view.tick());
  EXPECT_EQ(view.tier(), 1u);
  // Only the last tier has miners here, yet the tier picked by hand stays at 1.
  view.followMiners({0, 0, 0, 0, 3});
  EXPECT_EQ(view.tier(), 1u) << "a picked tier does not follow the miners";
}

TEST(ChatSendRequest, TypedTextAndAContinuationDifferOnlyInWhatTheyCarry) {
  // The message drops the search command and the outer spaces, while typed keeps the text as
  // written. The stray invalid byte is replaced in both fields.
  const ChatSendRequest typed = typedRequest("  search: block time\xff  ");
  EXPECT_EQ(typed.message, "block time\xef\xbf\xbd");
  EXPECT_EQ(typed.typed, "  search: block time\xef\xbf\xbd  ") << "the search reads the command as typed";
  EXPECT_FALSE(typed.continuation);

  // A continuation carries kContinuationMessage in both fields and sets the continuation flag, so
  // it differs from typed text only in what it carries.
  const ChatSendRequest more = continuationRequest();
  EXPECT_EQ(more.message, kContinuationMessage);
  EXPECT_EQ(more.typed, kContinuationMessage);
  EXPECT_TRUE(more.continuation);
}

}  // namespace
}  // namespace tavro::chat
