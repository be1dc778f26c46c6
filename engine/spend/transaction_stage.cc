/*
 * Labels a message with its stage, for example "[sign] bad key".
 */
#include "engine/spend/transaction_stage.h"

namespace tavro::engine {

std::string stageMessage(const std::string& name, const std::string& message) {
  return "[" + name + "] " + message;
}

}  // namespace tavro::engine
