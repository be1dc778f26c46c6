/*
 * Runs loads and saves of the conversation store as coroutines split over two executors. Record
 * reads, writes and set-asides happen on the caller's executor, while opening or sealing is handed
 * to `worker` through onWorker, and the coroutine then resumes at home. A save checks its
 * ChatSaveOrder ticket only after sealing, just before the write, so writes follow ticket order
 * rather than the order in which sealing finishes.
 */
#include "chat/chat_store_worker.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <functional>

namespace tavro::chat {
namespace {

// Runs `work` on `worker` and resumes the caller on its own executor with
// the result (or the exception) once it is done.
template <typename T>
boost::asio::awaitable<T> onWorker(boost::asio::any_io_executor worker, std::function<T()> work) {
  const boost::asio::any_io_executor home = co_await boost::asio::this_coro::executor;
  // The guard keeps home's context from running out of work while the job waits on the worker, so
  // the result can still be posted back.
  auto busy = boost::asio::make_work_guard(home);
  auto initiation = [worker, home, work = std::move(work)](auto handler) mutable {
    boost::asio::post(worker, [handler = std::move(handler), work = std::move(work), home]() mutable {
      // Any exception from `work` is carried back as an exception_ptr; use_awaitable rethrows a
      // non-null first argument at the co_await, so the caller sees it as its own. T must be
      // default-constructible.
      std::exception_ptr error;
      T value{};
      try {
        value = work();
      } catch (...) {
        error = std::current_exception();
      }
      boost::asio::post(home, [handler = std::move(handler), error, value = std::move(value)]() mutable {
        std::move(handler)(error, std::move(value));
      });
    });
  };
  // Named, not a temporary of the co_await expression: this compiler can
  // destroy such temporaries twice.
  co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(std::exception_ptr, T)>(
      std::move(initiation), boost::asio::use_awaitable);
}

}  // namespace

boost::asio::awaitable<StoredChats> loadChatsOnWorker(ChatRecordStore& store, boost::asio::any_io_executor worker,
                                                      std::string chatAddress, sdk::SecretString privateKeyHex) {
  const std::string recordKey = chatStoreKey(chatAddress);
  std::optional<std::string> record = store.get(recordKey);
  // An absent or empty record reads as an empty list and is not set aside.
  if (!record || record->empty()) co_return StoredChats{};
  // Shared pointers let the job be copied into std::function without copying the record text or
  // the key.
  auto text = std::make_shared<std::string>(std::move(*record));
  auto key = std::make_shared<sdk::SecretString>(std::move(privateKeyHex));
  std::function<std::optional<ChatList>()> open = [text, key] { return tryOpenChatRecord(*text, key->view()); };
  std::optional<ChatList> list = co_await onWorker<std::optional<ChatList>>(worker, std::move(open));
  if (list) co_return StoredChats{std::move(*list), false};
  // Runs back on the caller's executor; a throw here propagates, and the returned key is not used.
  store.setAside(recordKey);
  co_return StoredChats{{}, true};
}

boost::asio::awaitable<bool> saveChatsOnWorker(ChatRecordStore& store, ChatSaveOrder& order, uint64_t ticket,
                                               boost::asio::any_io_executor worker, std::string chatAddress,
                                               sdk::SecretString privateKeyHex, ChatList list) {
  auto sealed = std::make_shared<const ChatList>(std::move(list));
  auto key = std::make_shared<sdk::SecretString>(std::move(privateKeyHex));
  std::function<std::string()> seal = [sealed, key] { return sealChatList(*sealed, key->view()); };
  const std::string record = co_await onWorker<std::string>(worker, std::move(seal));
  // With tickets 1 and 2 begun, if 2 is sealed and written first, written_ is 2, so mayWrite(1)
  // fails and save 1 returns false. A sealing exception leaves at the co_await above, before any
  // ticket is recorded.
  if (!order.mayWrite(ticket)) co_return false;
  store.set(chatStoreKey(chatAddress), record);
  co_return true;
}

}  // namespace tavro::chat
