// Linked into the test programs of a sanitized tree: leaks are not
// reported, since Qt and the program's process-wide caches keep memory
// until exit by design; every other fault stops the test.

extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
