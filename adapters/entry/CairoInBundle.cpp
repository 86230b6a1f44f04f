// The stream behind the one reference to stderr in the bundle's copy of cairo (renamed at build
// time, see adapters/CMakeLists.txt): bound to libc's standard error before anything runs.
#include <cstdio>

extern "C" {
__attribute__((visibility("hidden"))) FILE* vexo_cairo_stderr = nullptr;
}

namespace {

__attribute__((constructor(101))) void bindCairoStderr() { vexo_cairo_stderr = stderr; }

}  // namespace
