# Warnings are errors on our own code; system headers stay quiet.
function(tavro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
endfunction()

if(TAVRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang 14's function sanitizer emits prologue data that the assembler
    # cannot place in split coroutine bodies ("difference across sections").
    add_compile_options(-fno-sanitize=function)
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()

# tavro_stream_glue(source...)
# Units that instantiate Beast's WebSocket, HTTP and TLS streams and little
# else. In the sanitizer build they are compiled unoptimised and without
# fuzzing coverage: at -O1 the optimiser works through every composed
# operation of every stream type, about 5 minutes of CPU for the transport
# alone against 1.5, and no fuzz target reaches them. The sanitizers check
# them the same. Call from the folder that builds the source.
function(tavro_stream_glue)
  if(TAVRO_SANITIZE)
    set(options -O0)
    if(TAVRO_FUZZ)
      list(APPEND options -fno-sanitize=fuzzer-no-link)
    endif()
    # Another optimisation level than the precompiled header's.
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${options}" SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# tavro_common_headers(target)
# Precompiles the outside headers nearly every unit of our libraries and
# programs includes (Asio's coroutines and executors, JSON, the standard
# containers): their parsing is about a quarter of a unit's compile time.
function(tavro_common_headers target)
  target_precompile_headers(${target} PRIVATE
    <boost/asio/any_io_executor.hpp> <boost/asio/awaitable.hpp> <boost/asio/co_spawn.hpp>
    <boost/asio/steady_timer.hpp> <boost/asio/use_awaitable.hpp> <nlohmann/json.hpp>
    <chrono> <functional> <map> <memory> <optional> <string> <string_view> <vector>)
endfunction()

# tavro_library(name dir [EXCLUDE sub...] [DEPS target...])
# A static library of every .cc below `dir` (recursively) except the EXCLUDE
# sub-folders; new files are picked up on the next build. A folder without
# sources yet gives an interface library, so dependants link either way.
function(tavro_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    tavro_warnings(${name})
    tavro_common_headers(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tavro_executable(name dir [EXCLUDE sub...] [DEPS target...])
function(tavro_executable name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cc)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  tavro_warnings(${name})
  tavro_common_headers(${name})
endfunction()

# tavro_fuzz_coverage()
# Instruments the calling folder's code for coverage-guided fuzzing; called
# by the folders the fuzz targets reach (fuzz/ links the driver). Elsewhere
# the instrumentation would only slow the tests that share the build.
function(tavro_fuzz_coverage)
  if(TAVRO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endfunction()
