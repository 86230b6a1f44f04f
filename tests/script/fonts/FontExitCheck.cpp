// Process exit with fonts in use: cairo's static reset must run while the store's faces are open.
#include "FontQueries.h"
#include "vexo/FontStore.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool resetThroughHook = false;  // "--hook": reset from the store's shutdown hook

void resetCairo() {
    vexo::FontStore* store = vexo::FontStore::instance();
    if (!store || !store->hasOpenFaces()) {
        std::fprintf(stderr, "font store ended before cairo's static reset\n");
        _exit(2);
    }
    cairo_debug_reset_static_data();
    if (vexoFcLivePatternCount() != 0) {
        std::fprintf(stderr, "%ld patterns alive after cairo's reset\n", vexoFcLivePatternCount());
        _exit(3);
    }
    std::printf("cairo reset with faces open\n");
    std::fflush(stdout);
}

// Stands in for the drawing binding's exit-time reset: a plain file-scope object.
struct CairoResetAtExit {
    ~CairoResetAtExit() {
        if (!resetThroughHook) resetCairo();
    }
} cairoResetAtExit;

}  // namespace

int main(int argc, char** argv) {
    resetThroughHook = argc > 1 && std::strcmp(argv[1], "--hook") == 0;
    if (resetThroughHook) vexo::FontStore::runBeforeShutdown(resetCairo);
    static const unsigned char garbage[32] = {1, 2, 3};
    vexo::FontStore::addMemoryFont(nullptr, "garbage.ttf", garbage, sizeof garbage, 1);

    // Leaves cairo's font caches holding toy faces that resolved to the store's faces.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 40);
    for (int i = 0; i < 40; ++i) {
        cairo_t* cr = cairo_create(surface);
        const std::string family = i % 2 ? "Bitstream Vera Sans" : "Family" + std::to_string(i);
        cairo_select_font_face(cr, family.c_str(), i % 3 ? CAIRO_FONT_SLANT_NORMAL : CAIRO_FONT_SLANT_ITALIC,
                               i % 4 ? CAIRO_FONT_WEIGHT_NORMAL : CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 9 + i);
        cairo_move_to(cr, 2, 30);
        cairo_show_text(cr, "Exit order");
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return 1;
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
    return vexoFcLivePatternCount() > 0 ? 0 : 4;  // the caches must really hold fonts
}
