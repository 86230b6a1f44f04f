// Process exit: cairo's static reset is skipped while a VM or a cairo font could still be referenced.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cairo.h>

#include "vexo/CairoBinding.h"

// Kept reachable (external linkage, so the stores stay) for leak checking in the exiting child.
HSQUIRRELVM g_bindingExitOpenVm = nullptr;
cairo_font_face_t* g_bindingExitHeldFace = nullptr;

namespace {

void holdFace() {
    g_bindingExitHeldFace =
        cairo_toy_font_face_create("Bitstream Vera Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

void closedVm() {
    HSQUIRRELVM v = sq_open(1024);
    registerCairoBinding(v);
    sq_close(v);
}

// cairo aborts in its reset while one of its faces is referenced; each case must exit cleanly.
class BindingExit : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BindingExit, WithAVmStillOpen) {
    EXPECT_EXIT(
        {
            g_bindingExitOpenVm = sq_open(1024);
            registerCairoBinding(g_bindingExitOpenVm);
            holdFace();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BindingExit, WithAFaceStillReferenced) {
    EXPECT_EXIT(
        {
            closedVm();
            holdFace();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BindingExit, WithNothingHeld) {
    EXPECT_EXIT(
        {
            closedVm();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
