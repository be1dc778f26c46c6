/*
 * Creates the single secp256k1 context on first use and blinds it with 32 random bytes, kept in a
 * buffer that is wiped when createContext returns.
 */
#include "sdk/secp_context.h"

#include "sdk/error.h"
#include "sdk/random.h"
#include "sdk/secure_memory.h"

namespace tavro::sdk {

namespace {

secp256k1_context* createContext() {
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  if (ctx == nullptr) throw Error("The secp256k1 context could not be created.");
  SecretArray<32> blinding;
  randomBytes(blinding.span());
  // A context whose randomising failed is destroyed before throwing. Because the static
  // initialiser then threw, a later call to secpContext tries creation again.
  if (secp256k1_context_randomize(ctx, blinding.data()) != 1) {
    secp256k1_context_destroy(ctx);
    throw Error("The secp256k1 context could not be randomised.");
  }
  return ctx;
}

}  // namespace

const secp256k1_context* secpContext() {
  // Never destroyed: signing may still run on worker threads during exit.
  static const secp256k1_context* const ctx = createContext();
  return ctx;
}

}  // namespace tavro::sdk
