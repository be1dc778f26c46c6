// The wallet file through the Wallet interface: creating, opening, keys and
// accounts, addresses, password changes, export and import.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "sdk/hex.h"
#include "sdk/wallet/file_key.h"
#include "wallet_fixture.h"

namespace tavro::sdk::testing {
namespace {

using ::testing::HasSubstr;

// Ids are 16 lowercase hexadecimal digits.
const std::regex kIdPattern("[0-9a-f]{16}");

TEST_F(WalletTest, CreatedAccountReopensWithTheSamePasswordOnly) {
  auto wallet = makeWallet();
  EXPECT_FALSE(run(wallet->exists("main")));
  AccountDescriptor created = createWithAccount(*wallet);
  EXPECT_TRUE(run(wallet->exists("main")));

  EXPECT_TRUE(std::regex_match(created.accountId, kIdPattern));
  ASSERT_EQ(created.prvKeyDataIds.size(), 1u);
  EXPECT_TRUE(std::regex_match(created.prvKeyDataIds[0], kIdPattern));
  EXPECT_EQ(created.accountName, "First");
  // The wallet's own derivation must match the independent generator at index 0 on both chains.
  EXPECT_EQ(created.receiveAddress, generatorAddress(kPhrase12, false, 0));
  EXPECT_EQ(created.changeAddress, generatorAddress(kPhrase12, true, 0));
  // addresses lists the receive address before the change address.
  EXPECT_EQ(created.addresses, (std::vector<std::string>{created.receiveAddress, created.changeAddress}));

  // stop() closes the file: nothing can be read without the password again.
  run(wallet->stop());
  EXPECT_NE(failure(wallet->accountsEnumerate()), "");

  auto later = makeWallet();
  // The wrong password gets the exact wrong-password message and opens nothing.
  EXPECT_EQ(failure(later->walletOpen({"wrong password"})), wallet::kWrongPasswordMessage);
  auto opened = run(later->walletOpen({kPassword}));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(sameDescriptor(opened[0], created));
  auto listed = run(later->accountsEnumerate());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(sameDescriptor(listed[0], created));
}

// Same phrase, different folder and password: the account and key data ids still match, so ids
// come from the phrase alone.
TEST_F(WalletTest, IdsDependOnThePhraseOnly) {
  auto first = makeWallet();
  AccountDescriptor a = createWithAccount(*first);
  std::filesystem::path elsewhere = dir / "elsewhere";
  auto second = makeWallet("ws://127.0.0.1:9", elsewhere);
  AccountDescriptor b = createWithAccount(*second, kPhrase12, "another password");
  EXPECT_EQ(a.accountId, b.accountId);
  EXPECT_EQ(a.prvKeyDataIds, b.prvKeyDataIds);

  // A different phrase in the same file gives a new key id, a new account id and its own
  // addresses.
  std::string otherKey = run(first->prvKeyDataCreate({kPassword, "mnemonic", kPhrase24, "Second"}));
  AccountDescriptor other = run(first->accountsCreate({kPassword, "bip32", "Second", otherKey}));
  EXPECT_NE(other.accountId, a.accountId);
  EXPECT_NE(otherKey, a.prvKeyDataIds[0]);
  EXPECT_EQ(other.receiveAddress, generatorAddress(kPhrase24, false, 0));
  EXPECT_EQ(run(first->accountsEnumerate()).size(), 2u);
}

// Adding a phrase already stored returns the existing key id, and creating an account on it again
// returns the same descriptor without adding a second account.
TEST_F(WalletTest, TheSamePhraseIsStoredOnce) {
  auto wallet = makeWallet();
  AccountDescriptor account = createWithAccount(*wallet);
  std::string again = run(wallet->prvKeyDataCreate({kPassword, "mnemonic", kPhrase12, "Again"}));
  EXPECT_EQ(again, account.prvKeyDataIds[0]);
  AccountDescriptor same = run(wallet->accountsCreate({kPassword, "bip32", "Again", again}));
  EXPECT_TRUE(sameDescriptor(same, account));
  EXPECT_EQ(run(wallet->accountsEnumerate()).size(), 1u);
}

TEST_F(WalletTest, RefusedRequestsLeaveTheFileUnchanged) {
  auto wallet = makeWallet();
  AccountDescriptor account = createWithAccount(*wallet);
  std::string keyId = account.prvKeyDataIds[0];
  // Snapshot of the file; each refused call is compared against these bytes.
  Bytes before = readFileBytes(mainFile());
  // Replaces the final word "about", 5 characters, with "abandon", which the wallet then refuses
  // as a recovery phrase.
  std::string changedWord = kPhrase12.substr(0, kPhrase12.size() - 5) + "abandon";

  struct Case {
    const char* name;
    std::function<asio::awaitable<void>()> call;
    std::string message;
  };
  // Named arguments: g++ 12 mishandles braced temporaries inside co_await.
  auto keyData = [&](std::string secret, std::string phrase) -> asio::awaitable<void> {
    PrvKeyDataCreateArgs args{secret, "mnemonic", phrase, "x"};
    co_await wallet->prvKeyDataCreate(std::move(args));
  };
  auto account32 = [&](std::string secret, std::string type, std::string id) -> asio::awaitable<void> {
    AccountsCreateArgs args{secret, type, "x", id};
    co_await wallet->accountsCreate(std::move(args));
  };
  std::vector<Case> cases = {
      {"wrong password for key data", [&] { return keyData("nope", kPhrase24); }, wallet::kWrongPasswordMessage},
      {"invalid phrase", [&] { return keyData(kPassword, changedWord); }, "Invalid recovery phrase."},
      {"wrong password for account", [&] { return account32("nope", "bip32", keyId); }, wallet::kWrongPasswordMessage},
      {"multisig account", [&] { return account32(kPassword, "multisig", keyId); }, "Only \"bip32\" accounts are supported."},
      {"unknown key data", [&] { return account32(kPassword, "bip32", "0011223344556677"); }, "Unknown private key data id."},
      {"second create", [&] { return wallet->walletCreate({kPassword}); }, "A wallet file already exists."},
      {"path in file name", [&] { return wallet->walletCreate({kPassword, "../main"}); }, "Invalid wallet file name."},
  };
  for (const auto& c : cases) {
    // Each refusal must give its exact message and leave the file byte-for-byte as it was.
    EXPECT_EQ(failure(c.call()), c.message) << c.name;
    EXPECT_EQ(readFileBytes(mainFile()), before) << c.name;
  }
  // Refused writes leave no temporary files behind either.
  std::vector<std::string> names;
  // Lists the whole folder: only "main" may remain after the refused calls.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"main"});
}

TEST_F(WalletTest, NewAddressesAreNextInLineAndSurviveReopening) {
  auto wallet = makeWallet();
  AccountDescriptor account = createWithAccount(*wallet);
  // Each chain has its own counter: two receive addresses take indices 1 and 2, and the first new
  // change address takes index 1.
  std::string r1 = run(wallet->accountsCreateNewAddress(account.accountId, NewAddressKind::Receive));
  std::string r2 = run(wallet->accountsCreateNewAddress(account.accountId, NewAddressKind::Receive));
  std::string c1 = run(wallet->accountsCreateNewAddress(account.accountId, NewAddressKind::Change));
  EXPECT_EQ(r1, generatorAddress(kPhrase12, false, 1));
  EXPECT_EQ(r2, generatorAddress(kPhrase12, false, 2));
  EXPECT_EQ(c1, generatorAddress(kPhrase12, true, 1));
  // An unknown account id is refused.
  EXPECT_NE(failure(wallet->accountsCreateNewAddress("ffffffffffffffff", NewAddressKind::Receive)), "");

  auto reopened = makeWallet();
  auto descriptors = run(reopened->walletOpen({kPassword}));
  ASSERT_EQ(descriptors.size(), 1u);
  // The descriptor's receive address stays index 0; the others are listed.
  EXPECT_EQ(descriptors[0].receiveAddress, account.receiveAddress);
  // The listed addresses keep all the receive addresses before all the change addresses, each in
  // index order.
  EXPECT_EQ(descriptors[0].addresses,
            (std::vector<std::string>{account.receiveAddress, r1, r2, account.changeAddress, c1}));
  // The counter is stored in the file, so a reopened wallet continues at receive index 3.
  EXPECT_EQ(run(reopened->accountsCreateNewAddress(account.accountId, NewAddressKind::Receive)),
            generatorAddress(kPhrase12, false, 3));
}

TEST_F(WalletTest, ChangedPasswordReplacesTheOldOne) {
  auto wallet = makeWallet();
  AccountDescriptor account = createWithAccount(*wallet);
  Bytes before = readFileBytes(mainFile());

  // The current password is checked first; a wrong one leaves the file untouched.
  EXPECT_EQ(failure(wallet->walletChangeSecret("not it", "new password")), wallet::kWrongPasswordMessage);
  EXPECT_EQ(readFileBytes(mainFile()), before);

  run(wallet->walletChangeSecret(kPassword, "new password"));
  // The open wallet goes on with the new password.
  EXPECT_EQ(failure(wallet->prvKeyDataCreate({kPassword, "mnemonic", kPhrase24, "x"})), wallet::kWrongPasswordMessage);
  run(wallet->prvKeyDataCreate({"new password", "mnemonic", kPhrase24, "Second"}));

  auto reopened = makeWallet();
  EXPECT_EQ(failure(reopened->walletOpen({kPassword})), wallet::kWrongPasswordMessage);
  auto descriptors = run(reopened->walletOpen({"new password"}));
  ASSERT_EQ(descriptors.size(), 1u);
  EXPECT_TRUE(sameDescriptor(descriptors[0], account));
  // The key data written before the change is still readable under the new password.
  std::string again = run(reopened->prvKeyDataCreate({"new password", "mnemonic", kPhrase12, "x"}));
  EXPECT_EQ(again, account.prvKeyDataIds[0]);
}

TEST_F(WalletTest, ExportImportRoundTrip) {
  auto wallet = makeWallet();
  AccountDescriptor account = createWithAccount(*wallet);
  EXPECT_EQ(failure(wallet->walletExport("wrong", false)), wallet::kWrongPasswordMessage);
  std::string exported = run(wallet->walletExport(kPassword, false));
  // Export is lowercase hex of even length and decodes to exactly the bytes of the file.
  EXPECT_TRUE(std::regex_match(exported, std::regex("([0-9a-f]{2})+")));
  EXPECT_EQ(fromHex(exported), readFileBytes(mainFile()));

  std::filesystem::path elsewhere = dir / "restore";
  auto restoring = makeWallet("ws://127.0.0.1:9", elsewhere);
  // Imports into a different folder, then opens the result with the original password.
  run(restoring->walletImport(kPassword, exported));
  auto descriptors = run(restoring->walletOpen({kPassword}));
  ASSERT_EQ(descriptors.size(), 1u);
  EXPECT_TRUE(sameDescriptor(descriptors[0], account));
}

TEST_F(WalletTest, RefusedImportsKeepTheOldFile) {
  auto wallet = makeWallet();
  createWithAccount(*wallet);
  std::string exported = run(wallet->walletExport(kPassword, false));

  std::filesystem::path target = dir / "target";
  auto importer = makeWallet("ws://127.0.0.1:9", target);
  // The target already holds a different wallet under its own password; none of the failed imports
  // below may replace it.
  AccountDescriptor existing = createWithAccount(*importer, kPhrase24, "target password");
  Bytes before = readFileBytes(target / "main");

  // Sets one hex character to '0', or to '1' if it already is '0', so the decoded file differs at
  // that byte.
  auto flipped = [&](size_t at) {
    std::string text = exported;
    text[at] = text[at] == '0' ? '1' : '0';
    return text;
  };
  struct Case {
    const char* name;
    std::string password;
    std::string data;
  };
  std::vector<Case> cases = {
      {"wrong password", "wrong", exported},
      {"flipped header byte", kPassword, flipped(40)},
      {"flipped byte in the middle", kPassword, flipped(exported.size() / 2)},
      {"flipped last byte", kPassword, flipped(exported.size() - 1)},
      {"truncated", kPassword, exported.substr(0, exported.size() - 2)},
      {"not hex", kPassword, "zz" + exported.substr(2)},
      {"odd length", kPassword, exported.substr(1)},
      {"empty", kPassword, ""},
  };
  for (const auto& c : cases) {
    EXPECT_NE(failure(importer->walletImport(c.password, c.data)), "") << c.name;
    EXPECT_EQ(readFileBytes(target / "main"), before) << c.name;
  }
  // A fresh wallet on the target checks that the old file still opens with its own password and
  // account.
  auto check = makeWallet("ws://127.0.0.1:9", target);
  auto descriptors = run(check->walletOpen({"target password"}));
  ASSERT_EQ(descriptors.size(), 1u);
  EXPECT_TRUE(sameDescriptor(descriptors[0], existing));
}

TEST_F(WalletTest, TheFileHoldsNoSecretInTheClear) {
  auto wallet = makeWallet();
  AccountDescriptor account = createWithAccount(*wallet);
  Bytes bytes = readFileBytes(mainFile());
  std::string text(bytes.begin(), bytes.end());
  // The needles are phrase words, the password, the account id, the account name and 20 characters
  // of the receive address taken after its first 9.
  for (const std::string& needle : {std::string("abandon"), std::string("about"), kPassword, account.accountId,
                                    account.receiveAddress.substr(9, 20), std::string("First")}) {
    EXPECT_EQ(text.find(needle), std::string::npos) << needle;
  }
  // Only the title is expected in readable form.
  EXPECT_THAT(text, HasSubstr("Tavro"));  // the title is public
}

}  // namespace
}  // namespace tavro::sdk::testing
