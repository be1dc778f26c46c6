// The process-wide secp256k1 context.
#pragma once

#include <secp256k1.h>

namespace tavro::sdk {

// One context for the whole process, created and randomised (side-channel
// blinding) on first use. It is only ever used const afterwards, which makes
// signing, verification and key derivation safe from any thread.
const secp256k1_context* secpContext();

}  // namespace tavro::sdk
