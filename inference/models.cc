#include "inference/models.h"

#include <limits>

namespace tavro::inference {

const InferenceModel* findInferenceModel(std::string_view key) {
  for (const InferenceModel& model : INFERENCE_MODELS) {
    if (model.key == key) return &model;
  }
  return nullptr;
}

sdk::Tavi computeInferenceReward(const InferenceModel& model, uint64_t maxTokens, bool flat) {
  if (flat) return model.flatRewardTavi;
  const unsigned __int128 steps =
      (static_cast<unsigned __int128>(maxTokens) + kRewardStepTokens - 1) / kRewardStepTokens;
  const unsigned __int128 reward = model.baseRewardTavi + steps * kRewardStepTavi;
  constexpr sdk::Tavi kMax = std::numeric_limits<sdk::Tavi>::max();
  return reward > kMax ? kMax : static_cast<sdk::Tavi>(reward);
}

sdk::DaaScore privateInferenceActivationDaa(std::string_view networkId) {
  if (networkId == "mainnet") return 121'985'000;
  if (networkId == "testnet" || networkId == "testnet-10") return 6'000;
  // The local development network is a test network whose activation lies
  // behind it: it starts from genesis on every run, so any later score would
  // only make chat tests and demos wait, and flip pricing in mid-run.
  if (networkId == "devnet") return 0;
  return 9'007'199'254'740'991;
}

}  // namespace tavro::inference
