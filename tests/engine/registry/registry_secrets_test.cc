// The password change, the phrase copies, backup and restore.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/registry/registry_test_support.h"
#include "sdk/cipher.h"

namespace tavro::engine {
namespace {

using testing::RegistryFixture;
using testing::failureOf;
using testing::kPhraseA;
using testing::kPhraseB;
using testing::kPhraseC;

// kOld is the password SetUp creates both wallets with, and kNew is the target of every change, so
// each test can check that one password opens everything and the other opens nothing.
constexpr char kOld[] = "old password";
constexpr char kNew[] = "new password!";

// Every test starts with an open wallet file holding wallet A and then wallet B, both under kOld.
// Each of the two wallets has its own phrase copy in the record under kSeedsKey.
class RegistrySecretsTest : public ::testing::Test {
 protected:
  RegistryFixture f;
  WalletEngine& engine = *f.engine;
  // Holds the account id that addWallet returns for B. B is the active wallet after SetUp, so
  // revealMnemonic without an id returns phrase B.
  std::string walletB;

  void SetUp() override {
    // Must come first: addWallet refuses with "Unlock the wallet first." while no wallet file is
    // open.
    f.createWallet(kPhraseA, kOld, "A");
    walletB = f.run(engine.addWallet(kOld, kPhraseB, "B"));
  }

  // The wallet file and every phrase copy open with `password`, and no
  // longer with `other`.
  void expectEverythingOpensWith(const std::string& password, const std::string& other) {
    // Locking and reopening tests the wallet file's own password, apart from the stored phrase
    // copies.
    f.run(engine.lock());
    EXPECT_EQ(failureOf([&] { f.run(engine.open(other)); }), "Could not unlock wallet (wrong password?).");
    f.run(engine.open(password));
    // With no id, the copy of the active wallet B is read. The call on the next line names A's id,
    // so both copies are checked.
    EXPECT_EQ(engine.revealMnemonic(password).str(), kPhraseB);
    EXPECT_EQ(engine.revealMnemonic(password, engine.state().wallets[0].accountId).str(), kPhraseA);
    // revealMnemonic returns directly rather than an awaitable, so it is not wrapped in f.run.
    EXPECT_EQ(failureOf([&] { engine.revealMnemonic(other); }), "Wrong password.");
  }
};

TEST_F(RegistrySecretsTest, ChangePasswordRenewsTheFileAndEveryCopy) {
  // A snapshot of the copies record, taken so the test can show it was rewritten.
  std::string seedsBefore = *f.store->get(kSeedsKey);
  f.run(engine.changePassword(kOld, kNew));
  EXPECT_EQ(engine.state().signingSecret, kNew);  // signing goes on without unlocking again
  // The record must differ because each copy is encrypted again under kNew.
  EXPECT_NE(*f.store->get(kSeedsKey), seedsBefore);
  expectEverythingOpensWith(kNew, kOld);
}

TEST_F(RegistrySecretsTest, ChangePasswordRefusalsChangeNothing) {
  std::string seedsBefore = *f.store->get(kSeedsKey);
  // A wrong current password is refused before anything is written.
  EXPECT_EQ(failureOf([&] { f.run(engine.changePassword("guess", kNew)); }), "Wrong password.");

  // The copies open with the old password but the file refuses it: only
  // possible when the copies and the file disagree, as after a restore.
  StringMap seeds = readStringMap(*f.store, kSeedsKey);
  // Wallet A's phrase is encrypted under "other", at the cost the fixture sets in
  // storedPhraseKdfCost. Every copy then accepts "other" while the file still needs kOld.
  std::string other = sdk::encryptXChaCha20Poly1305(kPhraseA, "other", sdk::KdfCost{1, 8});
  for (auto& [id, entry] : seeds) entry = other;
  writeStringMap(*f.store, kSeedsKey, seeds);
  std::string othersStored = *f.store->get(kSeedsKey);
  // The copies accept "other", so the refusal here comes from the wallet file.
  EXPECT_EQ(failureOf([&] { f.run(engine.changePassword("other", kNew)); }),
            "Could not change password (wrong current password?).");
  // The record is byte for byte what was written, so no copy was left under kNew.
  EXPECT_EQ(*f.store->get(kSeedsKey), othersStored);
  // The original copies go back so that the checks below see the file and the copies in agreement.
  f.store->set(kSeedsKey, seedsBefore);

  EXPECT_EQ(engine.state().signingSecret, kOld);
  expectEverythingOpensWith(kOld, kNew);

  // A locked engine refuses the change before any password is checked.
  f.run(engine.lock());
  EXPECT_EQ(failureOf([&] { f.run(engine.changePassword(kOld, kNew)); }), "Open the wallet first.");
}

// There are three kinds of damage: a copy that decrypts to words that are not a phrase, one that
// decrypts to nothing, and text that does not decrypt at all.
TEST_F(RegistrySecretsTest, DamagedCopyStopsTheChangeBeforeTheFileIsTouched) {
  struct Case {
    const char* name;
    std::string entry;
    const char* message;
  } cases[] = {
      {"not a phrase", sdk::encryptXChaCha20Poly1305("these are not words", kOld, {1, 8}),
       "Stored recovery phrase is invalid or corrupted."},
      {"empty phrase", sdk::encryptXChaCha20Poly1305("", kOld, {1, 8}), "Stored recovery phrase is invalid or corrupted."},
      {"damaged text", "tvx1:00ff", "Wrong password."},
  };
  std::string seedsBefore = *f.store->get(kSeedsKey);
  for (const Case& c : cases) {
    StringMap seeds = readStringMap(*f.store, kSeedsKey);
    // Only the first entry in map order is damaged; one bad copy must be enough to stop the
    // change.
    seeds.begin()->second = c.entry;
    writeStringMap(*f.store, kSeedsKey, seeds);
    size_t callsBefore = f.wallet().calls.size();
    EXPECT_EQ(failureOf([&] { f.run(engine.changePassword(kOld, kNew)); }), c.message) << c.name;
    // An unchanged call count shows that walletChangeSecret was never reached, so the file still
    // uses kOld.
    EXPECT_EQ(f.wallet().calls.size(), callsBefore) << c.name;
    // The record is restored after each case so that every case damages just one copy.
    f.store->set(kSeedsKey, seedsBefore);
  }
  expectEverythingOpensWith(kOld, kNew);
}

TEST_F(RegistrySecretsTest, FailedCopyWriteTurnsTheFileBackToTheOldPassword) {
  // Only writes of the copies record fail. The file has been changed by then, so the engine must
  // change it back to kOld.
  f.store->setWriteFailureHook([](std::string_view key) { return key == kSeedsKey; });
  EXPECT_EQ(failureOf([&] { f.run(engine.changePassword(kOld, kNew)); }),
            "Could not save the new password. Your password has not changed.");
  EXPECT_EQ(engine.state().signingSecret, kOld);
  // The hook is cleared so that writes made during the checks below go through.
  f.store->setWriteFailureHook(nullptr);
  expectEverythingOpensWith(kOld, kNew);
}

TEST_F(RegistrySecretsTest, WhenTheFileCannotGoBackTheCopiesAreWrittenAgain) {
  int seedWrites = 0;
  // Only the first write of the copies fails. changes counts walletChangeSecret calls: call 1
  // moves the file to kNew, and call 2, the attempt to go back, throws. The file stays on kNew,
  // the engine writes the copies a second time, and the change succeeds.
  f.store->setWriteFailureHook([&](std::string_view key) { return key == kSeedsKey && ++seedWrites == 1; });
  int changes = 0;
  f.wallet().fault = [&](const std::string& call) {
    if (call == "walletChangeSecret" && ++changes == 2) throw Error("disk full");
  };
  f.run(engine.changePassword(kOld, kNew));
  EXPECT_EQ(seedWrites, 2);
  f.wallet().fault = nullptr;
  expectEverythingOpensWith(kNew, kOld);
}

TEST_F(RegistrySecretsTest, BackupRestoresIntoAFreshInstallation) {
  // The exported text is the backup used for both restores below.
  std::string backup = f.run(engine.exportWallet(kOld));
  EXPECT_EQ(failureOf([&] { f.run(engine.exportWallet("wrong")); }), "Could not export wallet (wrong password?).");

  // The fixture has its own store and data folder, so the restore lands where no wallet file or
  // phrase copies exist.
  RegistryFixture fresh;
  WalletEngine& restored = *fresh.engine;
  // Line breaks and spaces between the digits, upper case digits too.
  std::string spaced;
  for (size_t i = 0; i < backup.size(); ++i) {
    // Characters 0, 7, 14 and so on are upper-cased, "\r\n" follows character 63, 127 and so on,
    // and a space follows character 8, 17 and so on.
    spaced += static_cast<char>(i % 7 == 0 ? std::toupper(backup[i]) : backup[i]);
    if (i % 64 == 63) spaced += "\r\n";
    if (i % 9 == 8) spaced += ' ';
  }
  // Even with the spacing, a wrong password is refused.
  EXPECT_EQ(failureOf([&] { fresh.run(restored.restoreFromFile("wrong", spaced)); }),
            "Could not restore (wrong password or corrupt file).");
  // Blank lines around the text are accepted as well.
  fresh.run(restored.restoreFromFile(kOld, "\n" + spaced + "\n"));
  ASSERT_TRUE(restored.isOpen());
  EXPECT_EQ(restored.walletCount(), 2u);
  // After a restore, the first wallet in the file is active.
  EXPECT_EQ(restored.accountId(), restored.state().wallets[0].accountId);
  // This installation holds no phrase copies of the file.
  EXPECT_FALSE(restored.state().wallets[0].hasSeed);
  EXPECT_FALSE(restored.hasSeedBackup());
  EXPECT_EQ(failureOf([&] { restored.revealMnemonic(kOld); }), "No recovery phrase is stored for this wallet.");
}

TEST_F(RegistrySecretsTest, BackupTextIsCheckedBeforeTheWalletIsAsked) {
  RegistryFixture fresh;
  // Each text is refused with the same message.
  for (const char* text : {"", "0123456789abcde", "0123456789abcdef0123456789abcdeg", "0x0123456789abcdef",
                           "0123456789abcdef\u00e9"}) {
    EXPECT_EQ(failureOf([&] { fresh.run(fresh.engine->restoreFromFile(kOld, text)); }),
              "That does not look like a valid wallet backup file.")
        << text;
  }
  // No SDK wallet was ever built, so every text was refused before the wallet was asked.
  EXPECT_TRUE(fresh.builtWallets.empty());
  // Export needs an open wallet, and this fixture never opened one.
  EXPECT_EQ(failureOf([&] { fresh.run(fresh.engine->exportWallet(kOld)); }), "Open the wallet first.");
}

TEST_F(RegistrySecretsTest, LockForgetsThePassword) {
  f.run(engine.lock());
  // Locking drops the signing secret. The copies then report that no phrase is stored rather than
  // a wrong password.
  EXPECT_FALSE(engine.state().signingSecret);
  EXPECT_EQ(failureOf([&] { engine.revealMnemonic(kOld); }), "No recovery phrase is stored for this wallet.");
}

// Phrase copies that cannot be read stop every change that would rewrite
// them, before the wallet file or the copies are touched.
TEST_F(RegistrySecretsTest, UnreadablePhraseCopiesStopChangesAndStayAsTheyAre) {
  // A snapshot used to restore the copies after the cases.
  const std::string seedsBefore = *f.store->get(kSeedsKey);
  const std::string unreadable =
      "The stored recovery phrase copies could not be read, so nothing was changed. They are kept as they are.";
  StringMap withANumber = readStringMap(*f.store, kSeedsKey);
  std::string numbered = nlohmann::json(withANumber).dump();
  // A number-valued entry goes just after the opening brace. For example, {"id":"…"} becomes
  // {"0011": 7, "id":"…"}, which is valid JSON whose one entry is not text.
  numbered.insert(1, "\"0011\": 7, ");
  struct Case {
    const char* name;
    std::string record;
  } cases[] = {
      {"truncated JSON", seedsBefore.substr(0, seedsBefore.size() - 5)},
      {"not an object", "[\"tvx1:00ff\"]"},
      {"a copy that is not text", numbered},
  };
  for (const Case& c : cases) {
    f.store->set(kSeedsKey, c.record);
    const size_t callsBefore = f.wallet().calls.size();
    EXPECT_EQ(failureOf([&] { f.run(engine.changePassword(kOld, kNew)); }), unreadable) << c.name;
    // Adding a wallet also rewrites the copies, so it is refused the same way.
    EXPECT_EQ(failureOf([&] { f.run(engine.addWallet(kOld, kPhraseC, "C")); }), unreadable) << c.name;
    // An unchanged call count shows that neither refusal reached the wallet file.
    EXPECT_EQ(f.wallet().calls.size(), callsBefore) << c.name << ": the wallet file was asked";
    // The unreadable record is left exactly as it was found.
    EXPECT_EQ(f.store->get(kSeedsKey), c.record) << c.name;
  }
  f.store->set(kSeedsKey, seedsBefore);
  // Wallet C was never added.
  EXPECT_EQ(engine.walletCount(), 2u);
  expectEverythingOpensWith(kOld, kNew);
}

TEST_F(RegistrySecretsTest, ARestoreNeverReplacesAnExistingWalletFile) {
  const std::string backup = f.run(engine.exportWallet(kOld));
  // The wallet file this engine wrote into the fixture's data folder.
  const std::filesystem::path file = f.dir.path() / "main";
  std::ifstream in(file, std::ios::binary);
  const std::string fileBefore((std::istreambuf_iterator<char>(in)), {});
  // The file must exist and hold data, or the comparison at the end would prove nothing.
  ASSERT_FALSE(fileBefore.empty());
  // Locking leaves the wallet file in place while the engine is closed, which is the state in
  // which a restore is attempted.
  f.run(engine.lock());
  EXPECT_EQ(failureOf([&] { f.run(engine.restoreFromFile(kOld, backup)); }),
            "A wallet file already exists here. Restoring a backup would replace it, so nothing was changed.");
  // walletImport is never called, so the SDK never gets a chance to overwrite the file.
  for (const std::string& call : f.wallet().calls) EXPECT_NE(call, "walletImport");
  std::ifstream after(file, std::ios::binary);
  // The file's bytes are unchanged.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), fileBefore);
  expectEverythingOpensWith(kOld, kNew);
}

}  // namespace
}  // namespace tavro::engine
