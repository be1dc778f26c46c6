// Sending one chat message as a sealed, paid inference request, on one path
// for typed text and for a continuation (what differs is in the
// ChatSendRequest): the readiness rules, the network figures and a fresh
// miner list, the message's length, the prompt sealed to the tier's miners
// inside the engine's submission, and the paid message kept pending. The
// view shows the send under way and any refusal or failure in its error
// line. What a send needs beyond the view is behind ChatSendSteps.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "chat/chat_engine.h"
#include "chat/chat_explorer.h"
#include "chat/chat_saves.h"
#include "chat/chat_view.h"
#include "chat/send_rules.h"
#include "engine/services/http_client.h"
#include "engine/support/engine_error.h"

namespace tavro::chat {

inline constexpr char kContinuationMessage[] = "Continue exactly where you stopped.";

// What differs between sending typed text and asking for a continuation.
struct ChatSendRequest {
  std::string message;  // what the prompt asks
  std::string typed;    // the message box as typed: the web search reads its command
  // A continuation is not held to the balance and gets no network facts
  // or web results.
  bool continuation = false;
};

// The request of text typed in the message box: broken UTF-8 sequences
// replaced, then the message trimmed with its search command removed.
ChatSendRequest typedRequest(std::string typed);
// The request that asks the selected conversation's model to go on.
ChatSendRequest continuationRequest();

// What chat.send and chat.continue answer.
struct ChatSent {
  std::string txId;
  std::string conversationId;
};

// What a send asks of its owner.
class ChatSendSteps {
 public:
  virtual ~ChatSendSteps() = default;
  // Why a message of `tier` cannot be sent now (sendRefusal over the chat
  // key, the engine's figures and the tier's miners); none when it can.
  virtual std::optional<engine::EngineError> refusal(const ChatSendRequest& request, size_t tier) const = 0;
  // The chat key; present whenever refusal() is none.
  virtual const std::optional<ChatIdentity>& key() const = 0;
  // Bumped by every change of the chat key.
  virtual uint64_t keyEpoch() const = 0;
  virtual std::shared_ptr<ChatExplorer> explorer() const = 0;
  // Origin of the search relay.
  virtual std::string relayOrigin() const = 0;
  // A miner list a send fetched from `explorer` at `fetchedAt` while the
  // chat stayed open: shown, and its cohorts cached, while `explorer` is
  // still the chat's.
  virtual void showMiners(const std::shared_ptr<ChatExplorer>& explorer, const nlohmann::json& providers,
                          int64_t fetchedAt) = 0;
  // The keys a request of `tier` is sealed to with the miner list fetched
  // at `fetchedAt` (recipientsForSend); none when no miner serves the tier.
  virtual std::optional<TierRecipients> recipients(const nlohmann::json& providers, size_t tier,
                                                   int64_t fetchedAt) = 0;
  // The view changed: push it.
  virtual void viewChanged() = 0;
  // The view's list changed: save it and push it.
  virtual void listChanged() = 0;
};

struct ChatSenderSetup {
  ChatEngine* engine = nullptr;  // must outlive the sender
  ChatSaves* saves = nullptr;    // must outlive the sender
  boost::asio::any_io_executor executor;
  engine::HttpGet relayGet;  // the search relay
  std::function<int64_t()> nowMs;
  std::chrono::milliseconds minerRetryWait{1'000};
};

class ChatSender {
 public:
  // `view` and `steps` must outlive the sender.
  ChatSender(ChatSenderSetup setup, ChatView& view, ChatSendSteps& steps)
      : setup_(std::move(setup)), view_(view), steps_(steps) {}

  // Sends `request` in the selected conversation (a new one when none is)
  // on the view's tier. Throws tavro::Error with the refusal or failure,
  // also shown as the error line unless another send is under way. The paid
  // message is kept even when the chat closes meanwhile.
  boost::asio::awaitable<ChatSent> send(ChatSendRequest request);

 private:
  struct Sending;

  boost::asio::awaitable<ChatSent> submit(std::shared_ptr<Sending> sending);
  boost::asio::awaitable<nlohmann::json> fetchProviders(ChatExplorer& explorer, size_t tier);
  boost::asio::awaitable<void> keep(const Sending& sending, ChatMessage message);
  bool holdsListOf(const std::string& address) const;

  ChatSenderSetup setup_;
  ChatView& view_;
  ChatSendSteps& steps_;
};

}  // namespace tavro::chat
