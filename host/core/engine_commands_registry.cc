// Engine commands of the wallet registry and the recovery-phrase file.
// Passwords and phrases pass straight to the engine, which wipes its copies;
// they never appear in an answer other than the one that asks for a phrase.
#include "engine/registry/recovery_phrase_file.h"
#include "engine/support/engine_error.h"
#include "host/core/engine_command_args.h"

namespace tavro::host {
namespace {

using nlohmann::json;
using engine::WalletEngine;
using Awaitable = boost::asio::awaitable<json>;

std::vector<std::string> wordsArgument(const json& args) {
  const json& words = commandMember(args, "words", json::value_t::array, "a list of strings");
  std::vector<std::string> list;
  list.reserve(words.size());
  for (const json& word : words) {
    if (!word.is_string()) throw engine::EngineError(engine::ErrorKind::InvalidInput, "argument 'words' must be a list of strings");
    list.push_back(word.get<std::string>());
  }
  return list;
}

}  // namespace

void addRegistryCommands(EngineCommandTable& commands) {
  commands["engine.create"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return engine.create();
  };
  commands["engine.finishCreate"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_await engine.finishCreate(stringArgument(args, "password"), stringArgument(args, "phrase"),
                                 optionalStringArgument(args, "alias"));
    co_return nullptr;
  };
  commands["engine.importMnemonic"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_await engine.importMnemonic(stringArgument(args, "password"), stringArgument(args, "text"),
                                   optionalStringArgument(args, "alias"));
    co_return nullptr;
  };
  commands["engine.addWallet"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_return co_await engine.addWallet(stringArgument(args, "password"), stringArgument(args, "phrase"),
                                        optionalStringArgument(args, "alias"));
  };
  commands["engine.open"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_await engine.open(stringArgument(args, "password"));
    co_return nullptr;
  };
  commands["engine.selectWallet"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_await engine.selectWallet(stringArgument(args, "accountId"));
    co_return nullptr;
  };
  commands["engine.renameWallet"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine.renameWallet(stringArgument(args, "accountId"), optionalStringArgument(args, "alias"));
    co_return nullptr;
  };
  commands["engine.hideWallet"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine.hideWallet(stringArgument(args, "accountId"));
    co_return nullptr;
  };
  commands["engine.restoreWallet"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    engine.restoreWallet(stringArgument(args, "accountId"));
    co_return nullptr;
  };
  commands["engine.hiddenWalletIds"] = [](WalletEngine& engine, const json&) -> Awaitable {
    co_return engine.hiddenWalletIds();
  };
  commands["engine.hiddenWalletLabel"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_return engine.hiddenWalletLabel(stringArgument(args, "accountId"));
  };
  commands["engine.hasSeedBackup"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_return engine.hasSeedBackup(optionalStringArgument(args, "accountId"));
  };
  commands["engine.revealMnemonic"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    sdk::SecretString phrase =
        engine.revealMnemonic(stringArgument(args, "password"), optionalStringArgument(args, "accountId"));
    co_return phrase.str();
  };
  commands["engine.changePassword"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_await engine.changePassword(stringArgument(args, "oldPassword"), stringArgument(args, "newPassword"));
    co_return nullptr;
  };
  commands["engine.exportWallet"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_return co_await engine.exportWallet(stringArgument(args, "password"));
  };
  commands["engine.restoreFromFile"] = [](WalletEngine& engine, const json& args) -> Awaitable {
    co_await engine.restoreFromFile(stringArgument(args, "password"), stringArgument(args, "text"));
    co_return nullptr;
  };
  commands["engine.phraseLines"] = [](WalletEngine&, const json& args) -> Awaitable {
    co_return engine::phraseLines(wordsArgument(args));
  };
  commands["engine.recoveryPhraseFileText"] = [](WalletEngine&, const json& args) -> Awaitable {
    co_return engine::recoveryPhraseFileText(wordsArgument(args), std::chrono::system_clock::now());
  };
  commands["engine.parseRecoveryPhraseFile"] = [](WalletEngine&, const json& args) -> Awaitable {
    co_return engine::parseRecoveryPhraseFile(stringArgument(args, "text"));
  };
}

}  // namespace tavro::host
