// The wallet programs hold passwords, recovery phrases and keys in memory;
// a core dump would write them to disk. Called first thing in main().
#pragma once

namespace tavro::host {

// Makes this process produce no core dump (core size limit 0) and not
// dumpable at all (which also keeps other processes of the user from
// attaching to it). Best effort: a refusal leaves the program running.
void disableCoreDumps();

}  // namespace tavro::host
