// Every fixed text the engine shows the user when an operation fails, with
// its kind (engine_error.h). Texts built from values stay beside the code
// that fills them in, and are thrown there with their kind.
#pragma once

#include "engine/support/engine_error.h"

namespace tavro::engine {

// --- start-up and the wallet file ---
inline constexpr Message kSdkNotInitialized{ErrorKind::NotOpen, "Wallet SDK is not initialized."};
// kWalletNotReady, kOpenWalletFirst and kUnlockWalletFirst all have kind NotOpen, so a screen can
// tell them apart only by their text.
inline constexpr Message kWalletNotReady{ErrorKind::NotOpen, "Wallet not ready."};
inline constexpr Message kOpenWalletFirst{ErrorKind::NotOpen, "Open the wallet first."};
inline constexpr Message kUnlockWalletFirst{ErrorKind::NotOpen, "Unlock the wallet first."};
// The only message in this file of kind Locked, the kind a screen can react to without reading the
// text.
inline constexpr Message kWalletLocked{ErrorKind::Locked, "Wallet is locked."};

// --- registry and secrets ---
inline constexpr Message kWrongPassword{ErrorKind::WrongPassword, "Wrong password."};
// Each refusal names the operation that was refused but keeps kind WrongPassword; describeFailure
// passes both the text and the kind on unchanged.
inline constexpr Message kUnlockRefused{ErrorKind::WrongPassword, "Could not unlock wallet (wrong password?)."};
inline constexpr Message kAddWalletRefused{ErrorKind::WrongPassword, "Could not add the wallet (wrong password?)."};
inline constexpr Message kExportRefused{ErrorKind::WrongPassword, "Could not export wallet (wrong password?)."};
inline constexpr Message kRestoreRefused{ErrorKind::WrongPassword,
                                         "Could not restore (wrong password or corrupt file)."};
inline constexpr Message kChangePasswordRefused{ErrorKind::WrongPassword,
                                                "Could not change password (wrong current password?)."};
// Kind Storage, not WrongPassword: the password was accepted but could not be saved, and the text
// tells the user the old one still holds.
inline constexpr Message kPasswordKept{ErrorKind::Storage,
                                       "Could not save the new password. Your password has not changed."};
inline constexpr Message kInvalidPhrase{ErrorKind::InvalidInput, "Invalid recovery phrase."};
// Kind Failed, the kind whose message alone says why.
inline constexpr Message kWalletFileExists{
    ErrorKind::Failed, "A wallet file already exists here. Restoring a backup would replace it, so nothing was changed."};
inline constexpr Message kNotABackupFile{ErrorKind::InvalidInput,
                                         "That does not look like a valid wallet backup file."};
inline constexpr Message kNoStoredPhrase{ErrorKind::NotFound, "No recovery phrase is stored for this wallet."};
// Reports a partial outcome, with the password changed and the copies not; kPhraseCopiesUnreadable
// below reports that nothing changed. Both have kind Storage.
inline constexpr Message kPhraseCopiesBehind{
    ErrorKind::Storage,
    "The password was changed, but the stored recovery phrases could not be updated. "
    "They still open with the old password."};
inline constexpr Message kPhraseCopiesUnreadable{
    ErrorKind::Storage,
    "The stored recovery phrase copies could not be read, so nothing was changed. They are kept as they are."};
// Kind Storage, like the other messages about stored phrase copies, not InvalidInput like
// kInvalidPhrase.
inline constexpr Message kStoredPhraseCorrupted{ErrorKind::Storage,
                                                "Stored recovery phrase is invalid or corrupted."};
// kWalletHasNoAccounts, kUnknownWallet and kWalletLeftFile share kind NotFound.
inline constexpr Message kWalletHasNoAccounts{ErrorKind::NotFound, "Wallet has no accounts."};
inline constexpr Message kUnknownWallet{ErrorKind::NotFound, "Unknown wallet."};
inline constexpr Message kWalletLeftFile{ErrorKind::NotFound, "That wallet is no longer in this file."};
// Kind InvalidInput; both texts name the step that would make the removal possible.
inline constexpr Message kRemoveActiveWallet{ErrorKind::InvalidInput,
                                             "This is the active wallet. Switch to another one first, then remove it."};
inline constexpr Message kRemoveOnlyWallet{ErrorKind::InvalidInput,
                                           "This is your only wallet. Add another one before removing this one."};
// Kind Busy, the same as kSwitchAccountWhileBusy and kTransactionInProgress.
inline constexpr Message kSwitchWalletWhileBusy{
    ErrorKind::Busy, "A transaction or consolidation is in progress. Stop it before switching wallets."};

// --- keys and receive addresses ---
inline constexpr Message kSwitchAccountWhileBusy{
    ErrorKind::Busy, "A transaction or consolidation is in progress. Stop it before switching accounts."};
// An address the user gave that is not the wallet's is InvalidInput, while a missing receive
// address below is NotFound.
inline constexpr Message kNotOurAddress{ErrorKind::InvalidInput, "That address is not one of your wallet's addresses."};
inline constexpr Message kNoReceiveAddress{ErrorKind::NotFound, "No receive address available."};
// kReceiveKeyNotDerivable and kDerivationMismatch are Failed; no finer kind fits them.
inline constexpr Message kReceiveKeyNotDerivable{ErrorKind::Failed,
                                                 "The active receive address is not derivable from this wallet."};
inline constexpr Message kDerivationMismatch{
    ErrorKind::Failed,
    "Key derivation does not match this wallet's addresses. Aborting to avoid signing with the wrong keys. "
    "(Manual transaction path disabled for safety.)"};

// --- coins ---
inline constexpr Message kNoActiveAddress{ErrorKind::NotFound, "No active address to scan for UTXOs."};
// Kind NotConnected, so a screen treats an unread DAA score like an unreachable node.
inline constexpr Message kDaaUnknown{
    ErrorKind::NotConnected,
    "Could not read the node's DAA score, so UTXO maturity cannot be checked. Wait for the node to respond and "
    "try again."};

// --- amounts ---
inline constexpr Message kInvalidAmount{ErrorKind::InvalidInput, "Invalid amount."};
// Thrown by parseAmountText when nothing is left once white space, underscores and apostrophes are
// dropped. kCommaAmount follows when a comma is not thousands grouping, such as "12,5", and
// kInvalidAmount comes from corvaToTavi.
inline constexpr Message kEnterAmount{ErrorKind::InvalidInput, "Enter an amount."};
inline constexpr Message kCommaAmount{ErrorKind::InvalidInput, "Use a dot for decimals (e.g. 12.5), not a comma."};

// --- spending: sending, consolidation and inference requests ---
inline constexpr Message kTransactionInProgress{ErrorKind::Busy,
                                                "Another transaction is already in progress. Please wait."};
// The only message in this file of kind NotSynced.
inline constexpr Message kConnectSyncedNode{ErrorKind::NotSynced, "Connect to a synced node first."};
inline constexpr Message kInvalidDestination{ErrorKind::InvalidInput, "Invalid destination address."};
inline constexpr Message kNoSpendableCoins{ErrorKind::NotFound, "No spendable UTXOs found."};
inline constexpr Message kNoChangeAddress{ErrorKind::NotFound, "No change address available."};
inline constexpr Message kNoChangeOrReceiveAddress{ErrorKind::NotFound, "No change/receive address available."};
inline constexpr Message kNothingToSend{ErrorKind::InvalidInput, "Nothing to send."};
// kAmountOverSpendable, kAmountPlusFeeOverBalance and kAmountOverflow are all InvalidInput, so
// only the text tells which limit was hit.
inline constexpr Message kAmountOverSpendable{ErrorKind::InvalidInput, "Amount exceeds your spendable balance."};
inline constexpr Message kAmountPlusFeeOverBalance{ErrorKind::InvalidInput,
                                                   "Amount + network fee exceeds your balance."};
inline constexpr Message kAmountOverflow{ErrorKind::InvalidInput,
                                         "That amount is too large: with the network fee it is more than any balance "
                                         "can hold."};
// Kind InvalidInput, while kNothingToConsolidate below is NotFound, although both stop a
// consolidation.
inline constexpr Message kBalanceBelowMinimumFee{
    ErrorKind::InvalidInput,
    "Your total balance is below the minimum network fee, so there is nothing to consolidate."};
inline constexpr Message kNothingToConsolidate{ErrorKind::NotFound,
                                               "Nothing to consolidate (need at least 2 UTXOs)."};
// Kind Failed; the text makes clear that transactions already submitted stand.
inline constexpr Message kAccountChangedWhileConsolidating{
    ErrorKind::Failed,
    "The active account changed while consolidating, so the run was stopped for safety. Transactions already "
    "submitted are unaffected."};
// kNothingSubmitted and kLostChunkNotSent are NodeRefused: the node holds neither transaction, so
// neither has kind OutcomeUnknown.
inline constexpr Message kNothingSubmitted{ErrorKind::NodeRefused, "No transaction could be submitted."};
inline constexpr Message kLostChunkNotSent{ErrorKind::NodeRefused,
                                           "The node's answer was lost and it does not have the transaction; it was "
                                           "not sent."};
// Kind Timeout; the text warns that the transactions already submitted are real.
inline constexpr Message kRoundTimeout{
    ErrorKind::Timeout,
    "The consolidation transactions did not confirm in time. The ones already submitted are real. Check your UTXO "
    "count and run it again if needed."};
// kEmptyPrompt, kUnknownModel and kNoSealCallback share kind InvalidInput.
inline constexpr Message kEmptyPrompt{ErrorKind::InvalidInput, "Empty prompt."};
inline constexpr Message kUnknownModel{ErrorKind::InvalidInput, "Unknown model: choose one of the listed AI models."};
inline constexpr Message kNoSealCallback{ErrorKind::InvalidInput, "No seal callback given."};

// --- web services ---
inline constexpr Message kExplorerUnreachable{ErrorKind::NotConnected,
                                              "Explorer API unreachable — transaction history not updated."};

// --- the chat ---
inline constexpr Message kChatNotOpen{ErrorKind::NotOpen, "The chat is not open."};
// kConversationNotHere is NotFound, while kChatNotOpen above is NotOpen.
inline constexpr Message kConversationNotHere{ErrorKind::NotFound, "This conversation is not in this wallet."};
inline constexpr Message kTypeAMessage{ErrorKind::InvalidInput, "Type a message first."};
inline constexpr Message kChatContextTooLarge{
    ErrorKind::InvalidInput, "This message and its context are too large even compressed. Nothing has been sent."};

// --- settings and storage ---
inline constexpr Message kAutoLockNotANumber{ErrorKind::InvalidInput, "Auto-lock minutes must be a number."};
// kNodeUrlScheme, kRemoteNodeNeedsTls and kChooseNetwork are InvalidInput, each a settings value
// the user entered.
inline constexpr Message kNodeUrlScheme{ErrorKind::InvalidInput, "The node url must start with ws:// or wss://."};
inline constexpr Message kRemoteNodeNeedsTls{ErrorKind::InvalidInput, "Remote nodes require a secure connection."};
inline constexpr Message kChooseNetwork{ErrorKind::InvalidInput, "Choose a network."};
// KeyValueStore's own comments name kStorageReadFailed for a read SQLite cannot finish and
// kStorageWriteFailed for a failed setAside.
inline constexpr Message kStorageWriteFailed{ErrorKind::Storage, "Could not write to local storage."};
inline constexpr Message kStorageReadFailed{ErrorKind::Storage, "Could not read local storage."};
// Carried by UnreadableRecordError. "Kept as it is" matches setAside moving the record aside
// instead of overwriting it.
inline constexpr Message kStoredRecordUnreadable{ErrorKind::Storage,
                                                 "A record in local storage could not be read. It was kept as it is."};

}  // namespace tavro::engine
