/*
 * Decides whether a coin has matured by DAA score, and checks a transaction against relay rules,
 * returning the text of the first rule it breaks. relayRuleViolation runs its checks in a fixed
 * order: empty inputs or outputs, duplicate spends, then per input the attached coin, the running
 * input sum and the sigOpCount, then output values and their sum, outputs against inputs,
 * subnetwork and payload, mass, and fee. The order decides which message a transaction with
 * several faults gets.
 */
#include "sdk/relay_rules.h"

#include <algorithm>
#include <vector>

#include "sdk/mass.h"
#include "sdk/script.h"

namespace tavro::sdk {
namespace {

// Builds prefixes such as "input 3" for the per-item messages.
std::string at(const char* kind, size_t index) { return std::string(kind) + " " + std::to_string(index); }

bool addWithin(Tavi& sum, Tavi value) {
  // Tests for overflow before adding, and leaves sum unchanged on failure: with sum = UINT64_MAX -
  // 5, a value of 6 fails while 5 succeeds.
  if (value > UINT64_MAX - sum) return false;
  sum += value;
  return true;
}

}  // namespace

bool isMature(const UtxoEntry& coin, DaaScore virtualDaaScore, DaaScore ordinaryMaturity) {
  const DaaScore wait = coin.isCoinbase ? kCoinbaseMaturity : ordinaryMaturity;
  // The first comparison stops the unsigned subtraction from wrapping when the coin's score is
  // ahead of the virtual score; such a coin counts as immature. Example: a coinbase at 500 with
  // virtual 1499 gives 999 < 1000, so it is not mature; at 1500 it is.
  return virtualDaaScore >= coin.blockDaaScore && virtualDaaScore - coin.blockDaaScore >= wait;
}

std::optional<std::string> relayRuleViolation(const Transaction& tx) {
  if (tx.inputs.empty()) return "transaction has no inputs";
  if (tx.outputs.empty()) return "transaction has no outputs";

  // Pointers to the outpoints are sorted by id, then index, so equal outpoints end up next to each
  // other and one adjacent_find pass finds any duplicate.
  std::vector<const Outpoint*> spent;
  spent.reserve(tx.inputs.size());
  for (const TransactionInput& in : tx.inputs) spent.push_back(&in.previousOutpoint);
  const auto before = [](const Outpoint* a, const Outpoint* b) {
    return a->transactionId != b->transactionId ? a->transactionId < b->transactionId : a->index < b->index;
  };
  std::sort(spent.begin(), spent.end(), before);
  const auto same = [](const Outpoint* a, const Outpoint* b) { return *a == *b; };
  if (std::adjacent_find(spent.begin(), spent.end(), same) != spent.end()) {
    return "transaction spends the same coin twice";
  }

  Tavi inputSum = 0;
  for (size_t i = 0; i < tx.inputs.size(); ++i) {
    const TransactionInput& in = tx.inputs[i];
    if (!in.utxo) return at("input", i) + " has no spent coin";
    if (!addWithin(inputSum, in.utxo->amount)) return std::string("input amounts overflow");
    // Only inputs whose spent script is pay-to-public-key are held to sigOpCount 1; other inputs
    // are not checked here.
    if (payToPublicKeyOf(in.utxo->scriptPublicKey) && in.sigOpCount != 1) {
      return at("input", i) + " must declare sigOpCount 1";
    }
  }
  Tavi outputSum = 0;
  for (size_t i = 0; i < tx.outputs.size(); ++i) {
    if (tx.outputs[i].value == 0) return at("output", i) + " has value 0";
    if (!addWithin(outputSum, tx.outputs[i].value)) return std::string("output values overflow");
  }
  // This check keeps the fee subtraction below from wrapping.
  if (outputSum > inputSum) return std::string("outputs exceed inputs");

  if (tx.subnetworkId == kNativeSubnetworkId) {
    if (!tx.payload.empty()) return std::string("payload not allowed on the native subnetwork");
  } else if (tx.subnetworkId != kAiRequestSubnetworkId && tx.subnetworkId != kAiResponseSubnetworkId) {
    return std::string("unsupported subnetwork");
  }

  const uint64_t mass = transactionMass(tx);
  if (mass > kMaxStandardMass) {
    return "transaction mass " + std::to_string(mass) + " exceeds the limit " + std::to_string(kMaxStandardMass);
  }
  // Cannot underflow, because outputSum <= inputSum was checked above.
  const Tavi fee = inputSum - outputSum;
  // The required fee is the larger of the mass-proportional fee and the fixed network floor.
  const Tavi required = std::max(mass * kFeePerMass, kNetworkMinimumFee);
  if (fee < required) {
    return "fee " + std::to_string(fee) + " tavi is below the required " + std::to_string(required) + " tavi";
  }
  return std::nullopt;
}

}  // namespace tavro::sdk
