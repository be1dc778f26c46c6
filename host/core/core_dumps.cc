/*
 * Sets the core size limit to zero and clears the dumpable flag, ignoring both return values.
 */
#include "host/core/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace tavro::host {

void disableCoreDumps() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace tavro::host
