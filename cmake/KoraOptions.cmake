# Build variants: warnings as errors (CI), the address and undefined-behaviour
# sanitizers (a tree of its own, e.g. build-asan), and the libFuzzer targets
# of tests/fuzz (clang only, a tree of its own, e.g. build-fuzz).
option(KORA_WERROR "Treat compiler warnings as errors" OFF)
option(KORA_SANITIZE "Build with the address and undefined-behaviour sanitizers" OFF)
option(KORA_FUZZ "Build the libFuzzer targets of tests/fuzz (clang)" OFF)

if(KORA_WERROR)
  add_compile_options(-Werror)
endif()

# Every undefined behaviour stops the run, so a test cannot pass over one.
set(KORA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)

# What the tests of a sanitized tree run with: leaks are not reported (Qt
# and the program's process-wide caches hold memory until exit by design),
# and programs that are not sanitized themselves (python, the sqlite3
# shell) get the runtime first, so that they can load our libraries.
set(KORA_SANITIZER_ENVIRONMENT)
if(KORA_SANITIZE)
  add_compile_options(${KORA_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE KORA_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(KORA_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=0"
    "UBSAN_OPTIONS=print_stacktrace=1"
    "LD_PRELOAD=${KORA_ASAN_RUNTIME}")
endif()

if(KORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ "
                        "-DCMAKE_C_COMPILER=clang")
  endif()
  # The libraries carry the fuzzer's coverage; only the targets link its main.
  add_compile_options(-fsanitize=fuzzer-no-link ${KORA_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
