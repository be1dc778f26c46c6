# The one build every test runs on (scripts/test, scripts/fuzz): clang with
# AddressSanitizer and UBSan on all of our code, libFuzzer's coverage on the
# code the fuzz targets reach (tavro_fuzz_coverage), at -O1
# so instrumented tests stay quick, with line tables for the reports. The
# unit, integration and fuzz tests, the dev server and devnet behind the
# journeys and the window all come from it. The package build and the
# benchmarks use a plain optimised build of their own (scripts/package,
# scripts/bench).
#   cmake -C cmake/test-build.cmake -S . -B build-test -G Ninja
set(CMAKE_C_COMPILER clang CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++ CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -DNDEBUG" CACHE STRING "")
set(TAVRO_SANITIZE ON CACHE BOOL "")
set(TAVRO_FUZZ ON CACHE BOOL "")
set(TAVRO_BUILD_BENCH OFF CACHE BOOL "")
