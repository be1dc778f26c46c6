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

// Every element must be a string, and the first non-string fails the call with InvalidInput; an
// empty list is accepted here.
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
  commands["engine.create"] = [](CommandContext& context, const json&) -> Awaitable {
    // Starting a creation is synchronous; whatever create returns goes back as the answer.
    co_return context.engine.create();
  };
  commands["engine.finishCreate"] = [](CommandContext& context, const json& args) -> Awaitable {
    // Password and phrase are required, alias optional. C++ leaves the order of argument
    // evaluation open, so when several arguments are bad, which one the error names is
    // unspecified.
    co_await context.engine.finishCreate(stringArgument(args, "password"), stringArgument(args, "phrase"),
                                 optionalStringArgument(args, "alias"));
    co_return nullptr;
  };
  commands["engine.importMnemonic"] = [](CommandContext& context, const json& args) -> Awaitable {
    co_await context.engine.importMnemonic(stringArgument(args, "password"), stringArgument(args, "text"),
                                   optionalStringArgument(args, "alias"));
    co_return nullptr;
  };
  commands["engine.addWallet"] = [](CommandContext& context, const json& args) -> Awaitable {
    // Unlike finishCreate and importMnemonic, addWallet answers the engine's awaited result.
    co_return co_await context.engine.addWallet(stringArgument(args, "password"), stringArgument(args, "phrase"),
                                        optionalStringArgument(args, "alias"));
  };
  commands["engine.open"] = [](CommandContext& context, const json& args) -> Awaitable {
    co_await context.engine.open(stringArgument(args, "password"));
    co_return nullptr;
  };
  commands["engine.selectWallet"] = [](CommandContext& context, const json& args) -> Awaitable {
    co_await context.engine.selectWallet(stringArgument(args, "accountId"));
    co_return nullptr;
  };
  commands["engine.renameWallet"] = [](CommandContext& context, const json& args) -> Awaitable {
    // A null or absent alias is passed to the engine as none.
    context.engine.renameWallet(stringArgument(args, "accountId"), optionalStringArgument(args, "alias"));
    co_return nullptr;
  };
  commands["engine.hideWallet"] = [](CommandContext& context, const json& args) -> Awaitable {
    context.engine.hideWallet(stringArgument(args, "accountId"));
    co_return nullptr;
  };
  commands["engine.restoreWallet"] = [](CommandContext& context, const json& args) -> Awaitable {
    context.engine.restoreWallet(stringArgument(args, "accountId"));
    co_return nullptr;
  };
  commands["engine.hiddenWalletIds"] = [](CommandContext& context, const json&) -> Awaitable {
    co_return context.engine.hiddenWalletIds();
  };
  commands["engine.hiddenWalletLabel"] = [](CommandContext& context, const json& args) -> Awaitable {
    co_return context.engine.hiddenWalletLabel(stringArgument(args, "accountId"));
  };
  commands["engine.hasSeedBackup"] = [](CommandContext& context, const json& args) -> Awaitable {
    // An absent or null accountId passes none to the engine.
    co_return context.engine.hasSeedBackup(optionalStringArgument(args, "accountId"));
  };
  commands["engine.revealMnemonic"] = [](CommandContext& context, const json& args) -> Awaitable {
    sdk::SecretString phrase =
        context.engine.revealMnemonic(stringArgument(args, "password"), optionalStringArgument(args, "accountId"));
    // The phrase is held as a SecretString until str() puts its text into the JSON answer.
    co_return phrase.str();
  };
  commands["engine.changePassword"] = [](CommandContext& context, const json& args) -> Awaitable {
    // Both passwords are required strings; the command answers null once the engine finishes.
    co_await context.engine.changePassword(stringArgument(args, "oldPassword"), stringArgument(args, "newPassword"));
    co_return nullptr;
  };
  commands["engine.exportWallet"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The answer is whatever exportWallet yields after checking the password.
    co_return co_await context.engine.exportWallet(stringArgument(args, "password"));
  };
  commands["engine.restoreFromFile"] = [](CommandContext& context, const json& args) -> Awaitable {
    co_await context.engine.restoreFromFile(stringArgument(args, "password"), stringArgument(args, "text"));
    co_return nullptr;
  };
  commands["engine.phraseLines"] = [](CommandContext&, const json& args) -> Awaitable {
    // phraseLines and parseRecoveryPhraseFile use no context and work only from their arguments.
    co_return engine::phraseLines(wordsArgument(args));
  };
  commands["engine.recoveryPhraseFileText"] = [](CommandContext& context, const json& args) -> Awaitable {
    // The file text is built from the words and the context's current time.
    co_return engine::recoveryPhraseFileText(wordsArgument(args), context.now());
  };
  commands["engine.parseRecoveryPhraseFile"] = [](CommandContext&, const json& args) -> Awaitable {
    co_return engine::parseRecoveryPhraseFile(stringArgument(args, "text"));
  };
}

}  // namespace tavro::host
