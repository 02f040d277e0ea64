// A library without registration entries.

extern "C" __attribute__((visibility("default"))) int SomethingElse() {
    return 0;
}
