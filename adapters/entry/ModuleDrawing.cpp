// What the drawing stack needs inside a shared plug-in module (see cmake/VexoBundle.cmake): the
// stream behind the one reference to stderr in the module's copy of cairo, renamed at build time,
// and pixman kept loaded for the life of the process.
#include <dlfcn.h>

#include <cstdio>

extern "C" {
__attribute__((visibility("hidden"))) FILE* vexo_cairo_stderr = nullptr;
}

namespace {

__attribute__((constructor(101))) void prepareModuleDrawing() {
    vexo_cairo_stderr = stderr;
    // pixman builds its tables of implementations when it is loaded and never frees them. A host
    // that unloads the plug-in and loads it again would leave one set behind per cycle; pinned,
    // pixman stays as it was loaded the first time. It is already loaded as this module's
    // dependency, so nothing is opened here.
    dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace
