// The plain-object form of Transaction (fromObject / toObject).
#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "sdk/amount.h"
#include "sdk/error.h"
#include "sdk/hex.h"
#include "sdk/transaction.h"

namespace tavro::sdk {
namespace {

using nlohmann::json;

// Largest integer a JSON number written as a double carries exactly.
constexpr double kMaxExactDouble = 9007199254740991.0;

// Every message names the full member path, e.g. "transaction object: inputs[0].sequence is
// missing". Top-level members use the root "transaction", as in "transaction.version".
[[noreturn]] void fail(const std::string& path, const std::string& problem) {
  throw Error("transaction object: " + path + " " + problem);
}

// The object check comes before the lookup. A wrong container type is reported at the parent's
// path, and a missing member at the child's.
const json& member(const json& object, const std::string& path, const char* name) {
  if (!object.is_object()) fail(path, "must be an object");
  const auto it = object.find(name);
  if (it == object.end()) fail(path + "." + name, "is missing");
  return *it;
}

const json& array(const json& object, const std::string& path, const char* name) {
  const json& value = member(object, path, name);
  if (!value.is_array()) fail(path + "." + name, "must be an array");
  return value;
}

// An unsigned integer no larger than `max`: a JSON number (a double only when
// whole and exact) or a decimal string.
uint64_t readUnsigned(const json& value, const std::string& path, uint64_t max) {
  // n stays empty for any other JSON type, for a negative integer, and for a float that is
  // negative, fractional or above kMaxExactDouble. All of these, and any value above max, give the
  // same message. For example, 3.0 gives 3, while 3.5 and 1e16 are refused. Strings go to
  // parseDecimalU64.
  std::optional<uint64_t> n;
  if (value.is_number_unsigned()) {
    n = value.get<uint64_t>();
  } else if (value.is_number_integer()) {
    if (value.get<int64_t>() >= 0) n = static_cast<uint64_t>(value.get<int64_t>());
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    if (d >= 0 && d <= kMaxExactDouble && std::floor(d) == d) n = static_cast<uint64_t>(d);
  } else if (value.is_string()) {
    n = parseDecimalU64(value.get_ref<const std::string&>());
  }
  if (!n || *n > max) fail(path, "must be an integer from 0 to " + std::to_string(max));
  return *n;
}

template <typename T>
T readField(const json& object, const std::string& path, const char* name) {
  // The bound comes from T, so the cast never truncates. A sigOpCount of 256 is refused with "must
  // be an integer from 0 to 255".
  return static_cast<T>(
      readUnsigned(member(object, path, name), path + "." + name, std::numeric_limits<T>::max()));
}

bool readBool(const json& object, const std::string& path, const char* name) {
  const json& value = member(object, path, name);
  if (!value.is_boolean()) fail(path + "." + name, "must be true or false");
  return value.get<bool>();
}

const std::string& readText(const json& object, const std::string& path, const char* name) {
  const json& value = member(object, path, name);
  if (!value.is_string()) fail(path + "." + name, "must be text");
  // Returns a reference into the JSON value, which stays valid while the caller's object lives.
  return value.get_ref<const std::string&>();
}

Bytes readHex(const json& object, const std::string& path, const char* name) {
  const std::string& text = readText(object, path, name);
  try {
    // The decoder's own error is replaced so that the message carries the member path. fail never
    // returns, so no value is needed after the catch.
    return fromHex(text);
  } catch (const Error&) {
    fail(path + "." + name, "must be hexadecimal text");
  }
}

template <size_t N>
std::array<uint8_t, N> readHexFixed(const json& object, const std::string& path, const char* name) {
  const Bytes bytes = readHex(object, path, name);
  // The length is checked only after decoding, so text that is not hex fails with "must be
  // hexadecimal text" first. A 31-byte transactionId gives "must be 64 hexadecimal characters".
  if (bytes.size() != N) fail(path + "." + name, "must be " + std::to_string(2 * N) + " hexadecimal characters");
  std::array<uint8_t, N> out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

Outpoint readOutpoint(const json& object, const std::string& path, const char* name) {
  const json& value = member(object, path, name);
  const std::string here = path + "." + name;
  // Both members are read from the nested object, and its path, such as
  // "inputs[1].previousOutpoint", prefixes their names in any error.
  return {readHexFixed<32>(value, here, "transactionId"), readField<uint32_t>(value, here, "index")};
}

ScriptPublicKey readScript(const json& object, const std::string& path) {
  const json& value = member(object, path, "scriptPublicKey");
  const std::string here = path + ".scriptPublicKey";
  return {readField<uint16_t>(value, here, "version"), readHex(value, here, "script")};
}

UtxoEntry readUtxo(const json& value, const std::string& path) {
  UtxoEntry utxo;
  // An absent or null address leaves the address empty. A utxo that is not an object skips this
  // test and fails in readOutpoint with "must be an object".
  if (value.is_object() && value.contains("address") && !value["address"].is_null()) {
    utxo.address = readText(value, path, "address");
  }
  utxo.outpoint = readOutpoint(value, path, "outpoint");
  utxo.amount = readField<uint64_t>(value, path, "amount");
  utxo.scriptPublicKey = readScript(value, path);
  utxo.blockDaaScore = readField<uint64_t>(value, path, "blockDaaScore");
  utxo.isCoinbase = readBool(value, path, "isCoinbase");
  return utxo;
}

TransactionInput readInput(const json& value, const std::string& path) {
  TransactionInput in;
  in.previousOutpoint = readOutpoint(value, path, "previousOutpoint");
  in.signatureScript = readHex(value, path, "signatureScript");
  in.sequence = readField<uint64_t>(value, path, "sequence");
  in.sigOpCount = readField<uint8_t>(value, path, "sigOpCount");
  const auto utxo = value.find("utxo");
  // A utxo that is absent or null leaves in.utxo empty, the same as on decoded transactions.
  if (utxo != value.end() && !utxo->is_null()) {
    in.utxo = readUtxo(*utxo, path + ".utxo");
    // The outpoints are compared only after the whole coin has parsed, so a malformed coin is
    // reported before any mismatch.
    if (in.utxo->outpoint != in.previousOutpoint) {
      fail(path + ".utxo.outpoint", "does not match previousOutpoint");
    }
  }
  return in;
}

TransactionOutput readOutput(const json& value, const std::string& path) {
  return {readField<uint64_t>(value, path, "value"), readScript(value, path)};
}

json outpointObject(const Outpoint& outpoint) {
  return {{"transactionId", toHex(outpoint.transactionId)}, {"index", outpoint.index}};
}

json scriptObject(const ScriptPublicKey& script) {
  return {{"version", script.version}, {"script", toHex(script.script)}};
}

}  // namespace

// Members are read in a fixed order: version, inputs, outputs, lockTime, subnetworkId, gas,
// payload. When several are wrong, the first in that order is the one reported.
Transaction Transaction::fromObject(const json& object) {
  const std::string root = "transaction";
  if (!object.is_object()) fail(root, "must be an object");
  Transaction tx;
  tx.version = readField<uint16_t>(object, root, "version");
  const json& inputs = array(object, root, "inputs");
  // The reservation is bounded by an array already held in memory. Each element is still validated
  // in order, and the first bad one throws.
  tx.inputs.reserve(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    tx.inputs.push_back(readInput(inputs[i], "inputs[" + std::to_string(i) + "]"));
  }
  const json& outputs = array(object, root, "outputs");
  tx.outputs.reserve(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    tx.outputs.push_back(readOutput(outputs[i], "outputs[" + std::to_string(i) + "]"));
  }
  tx.lockTime = readField<uint64_t>(object, root, "lockTime");
  tx.subnetworkId = readHexFixed<20>(object, root, "subnetworkId");
  tx.gas = readField<uint64_t>(object, root, "gas");
  tx.payload = readHex(object, root, "payload");
  return tx;
}

json Transaction::toObject() const {
  json inputsArray = json::array();
  for (const TransactionInput& in : inputs) {
    json input = {{"previousOutpoint", outpointObject(in.previousOutpoint)},
                  {"signatureScript", toHex(in.signatureScript)},
                  {"sequence", in.sequence},
                  {"sigOpCount", in.sigOpCount}};
    // The utxo member is written only when the input carries a coin, matching fromObject, which
    // treats it as optional.
    if (in.utxo) {
      json utxo = {{"outpoint", outpointObject(in.utxo->outpoint)},
                   {"amount", in.utxo->amount},
                   {"scriptPublicKey", scriptObject(in.utxo->scriptPublicKey)},
                   {"blockDaaScore", in.utxo->blockDaaScore},
                   {"isCoinbase", in.utxo->isCoinbase}};
      // An empty address is left out, and fromObject reads a missing address back as empty, so the
      // round trip keeps it.
      if (!in.utxo->address.empty()) utxo["address"] = in.utxo->address;
      input["utxo"] = std::move(utxo);
    }
    inputsArray.push_back(std::move(input));
  }
  json outputsArray = json::array();
  for (const TransactionOutput& o : outputs) {
    // Values go into the json as unsigned integers, which readUnsigned accepts through
    // is_number_unsigned without the double limit.
    outputsArray.push_back({{"value", o.value}, {"scriptPublicKey", scriptObject(o.scriptPublicKey)}});
  }
  return {{"version", version},
          {"inputs", std::move(inputsArray)},
          {"outputs", std::move(outputsArray)},
          {"lockTime", lockTime},
          {"subnetworkId", toHex(subnetworkId)},
          {"gas", gas},
          {"payload", toHex(payload)}};
}

}  // namespace tavro::sdk
