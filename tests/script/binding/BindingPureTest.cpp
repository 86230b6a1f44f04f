// Binding parts that need no VM: tone maths, blur, pixels, PNG memory reader, blocks, regions, checks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "BindingOwn.h"
#include "vexo/CairoBinding.h"

namespace {

using namespace vexo::binding;

// ---- image tone correction ---------------------------------------------------------------

TEST(BindingGamma, IntegerMappingOfColourBytes) {
    // One row of the table: two levels and a fade, a colour byte going in and the byte expected
    // out.
    struct Case {
        float lev0, lev1, fade;
        int in, out;
    };
    // The rows agree with truncating integer maths. For levels 0.2 and 0.8 the bounds are bytes 51
    // and 204, so 100 becomes (100 - 51) x 255 / 153 = 81.67 and is cut to 81. A fade then takes
    // away fade x c x (1 - c): with 0.5, byte 128 loses about 32 and gives 96. Because results are
    // truncated, 127 with an upper level of 0.5 gives 254 and not 255. Changing the rounding
    // breaks several rows at once.
    const Case cases[] = {
        // this product's levels
        {0.1f, 1.0f, 0.1f, 255, 253},
        {0.1f, 1.0f, 0.1f, 128, 107},
        {0.1f, 1.0f, 0.1f, 26, 0},
        {0.0f, 0.5f, 0.0f, 100, 200},
        {0.0f, 0.5f, 0.0f, 127, 254},
        {0.0f, 0.5f, 0.0f, 128, 255},
        {0.2f, 0.8f, 0.0f, 51, 0},
        {0.2f, 0.8f, 0.0f, 100, 81},
        {0.2f, 0.8f, 0.0f, 255, 255},
        {0.0f, 1.0f, 0.5f, 128, 96},
        {0.0f, 1.0f, 0.5f, 255, 254},
        {0.0f, 1.0f, -0.5f, 128, 159},
        {0.5f, 0.5f, 0.0f, 200, 0},
        // levels one step apart: the slope is 255 x 65536 and must not wrap
        {0.0f, 1.0f / 255.0f, 0.0f, 255, 255},
        {0.0f, 1.0f / 255.0f, 0.0f, 1, 255},
        {0.0f, 1.0f / 255.0f, 0.0f, 0, 0},
        // far outside 0..1 saturates instead of overflowing
        {-1e30f, 1e30f, 1e30f, 128, 0},
        {1e30f, -1e30f, 0.0f, 128, 0},
    };
    // A 16-bit fixed point product needs care here: slope 255 x 65536 times byte 255 is
    // 4261478400, which is past the range of a signed 32-bit int although the clamped answer is
    // only 255.
    for (const Case& c : cases) {
        Gamma1Bytes g;
        // The result is true when there is a correction to apply, and only then is the filled-in
        // struct used. An ASSERT stops the test before a struct that was not filled in could be
        // read.
        ASSERT_TRUE(gamma1BytesFor(c.lev0, c.lev1, c.fade, g));
        EXPECT_EQ(gamma1Byte(g, c.in), c.out) << c.lev0 << " " << c.lev1 << " " << c.fade << " of " << c.in;
    }
}

// Two kinds of no-op are told apart: exact identity is reported by a false return, while a fade
// too small for the integer form still returns true and has to map each byte to itself.
TEST(BindingGamma, IdentityAndNearIdentityLeaveImagesAlone) {
    Gamma1Bytes g;
    EXPECT_FALSE(gamma1BytesFor(0.0f, 1.0f, 0.0f, g));
    ASSERT_TRUE(gamma1BytesFor(0.0f, 1.0f, 0.001f, g));
    // A fade of 0.001 is lost when it becomes an integer, and the slope of 65536 is exactly 1.0 in
    // 16-bit fixed point. The correction is thus the identity for all 256 byte values, without an
    // off-by-one from truncation.
    EXPECT_EQ(g.fade, 0);
    EXPECT_EQ(g.slope, 65536);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(gamma1Byte(g, c), c);
}

// Runs the integer mapping over a whole surface. The three colour bytes are inputs of the table
// above with the same levels, so 128, 255 and 26 must come out as 107, 253 and 0.
TEST(BindingGamma, ProcessImageTouchesColourBytesOnly) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Rows are addressed by stride and not by width x 4, since cairo chooses the row
            // length. In ARGB32 on a little-endian machine byte 3 is alpha. The value 77 is lower
            // than some colour bytes, so the expected results also show that colours are mapped as
            // stored, without dividing by alpha first.
            unsigned char* p = d + y * stride + x * 4;
            p[0] = 128, p[1] = 255, p[2] = 26, p[3] = 77;
        }
    own::cairo_process_image_gamma1(s, 0.1f, 1.0f, 0.1f);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const unsigned char* p = d + y * stride + x * 4;
            EXPECT_EQ(p[0], 107);
            EXPECT_EQ(p[1], 253);
            EXPECT_EQ(p[2], 0);
            EXPECT_EQ(p[3], 77);
        }
    own::cairo_process_image_gamma1(nullptr, 0.1f, 1.0f, 0.1f);  // nothing to do
    cairo_surface_destroy(s);
}

TEST(BindingGamma, FloatMappingOfColours) {
    // The same correction on doubles between 0 and 1, as used for colours instead of image bytes.
    struct Case {
        double c, lev0, lev1, fade, want;
    };
    // Levels 0.2 and 0.8 send 0.5 to (0.5 - 0.2) / 0.6 = 0.5, and results outside 0..1 are
    // clamped, so 0.1 gives 0 and 0.9 gives 1. A fade of 1 turns 0.5 into 0.5 - 0.5 x 0.5 = 0.25,
    // and -1 gives 0.75. Equal levels do not divide by zero: 0.7 with both at 0.5 gives the plain
    // difference 0.2, unlike the integer form, where equal levels give 0.
    const Case cases[] = {
        {0.5, 0, 1, 0, 0.5},     {0.5, 0.2, 0.8, 0, 0.5}, {0.1, 0.2, 0.8, 0, 0},
        {0.9, 0.2, 0.8, 0, 1},   {0.5, 0, 1, 1, 0.25},    {0.5, 0, 1, -1, 0.75},
        {0.7, 0.5, 0.5, 0, 0.2}, {0.0, 0, 1, 0, 0},       {2.0, 0, 1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gamma1Map(c.c, c.lev0, c.lev1, c.fade), c.want, 1e-12)
            << c.c << " " << c.lev0 << " " << c.lev1 << " " << c.fade;
    // NaN compares false with everything, so a clamp written as two comparisons could let it
    // through. The mapping has to return 0.
    EXPECT_EQ(gamma1Map(std::nan(""), 0, 1, 0), 0.0);
}

// ---- blur --------------------------------------------------------------------------------

TEST(BindingBlur, RowAndColumnSweeps) {
    // a 4 x 1 row and a 1 x 4 column with red bytes 0, 0, 255, 0
    unsigned char row[16] = {};
    // Byte 2 of pixel 2 is the only one set, so whatever appears in the other pixels was carried
    // there by the sweeps.
    row[2 * 4 + 2] = 255;
    blurPixels(row, 4, 1, 16);
    // The values fit a running half-average done in both directions. Forward, 0, 0, 255, 0 becomes
    // 0, 0, 127, 63. Backward from the last pixel, 63 stays, then (127 + 63) / 2 = 95, (0 + 95) /
    // 2 = 47 and (0 + 47) / 2 = 23. Swapping the two directions would give other bytes.
    const int want[] = {23, 47, 95, 63};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row[i * 4 + 2], want[i]) << i;

    const int stride = 8;  // rows wider than the image: the padding stays untouched
    unsigned char column[4 * stride];
    // The filler 0xAB marks all 32 bytes first, and then only the four image bytes of each row are
    // cleared. A sweep that took the stride for the image width would change the filler.
    std::memset(column, 0xAB, sizeof column);
    for (int i = 0; i < 4; ++i) std::memset(column + i * stride, 0, 4);
    column[2 * stride + 3] = 255;  // alpha is blurred too
    blurPixels(column, 1, 4, stride);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(column[i * stride + 3], want[i]) << i;
        EXPECT_EQ(column[i * stride + 4], 0xAB);
    }

    // A single pixel has no neighbour to average with in either direction, so its four bytes must
    // stay as they are.
    unsigned char one[4] = {1, 2, 3, 4};
    blurPixels(one, 1, 1, 4);
    EXPECT_EQ(std::vector<int>(one, one + 4), (std::vector<int>{1, 2, 3, 4}));
    // With no columns or no rows there is no first or last pixel to start a sweep from, so both
    // calls must return without touching the buffer.
    blurPixels(one, 0, 1, 4);
    blurPixels(one, 1, 0, 4);
}

// ---- pixels ------------------------------------------------------------------------------

TEST(BindingPixels, GetPixelReadsWordsInsideOnly) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 3);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_rectangle(cr, 1, 1, 2, 1);  // pixel aligned and opaque
    cairo_fill(cr);
    cairo_destroy(cr);
    // cairo may hold back drawing, so a flush has to come before the pixel memory is read
    // directly.
    cairo_surface_flush(s);
    // The pixel word is returned as a signed 32-bit integer, so opaque white, 0xFFFFFFFF, reads as
    // -1.
    EXPECT_EQ(own::cairo_image_get_pixel(s, 1, 1), -1);
    EXPECT_EQ(own::cairo_image_get_pixel(s, 2, 1), -1);
    EXPECT_EQ(own::cairo_image_get_pixel(s, 0, 0), 0);
    // The first column and the first row past the 4 x 3 image, negative positions, and an x whose
    // byte offset would overflow a 32-bit int all give 0. The bounds therefore have to be checked
    // before an address is computed.
    for (auto [x, y] : {std::pair{4, 1}, {1, 3}, {-1, 1}, {1, -1}, {INT_MAX, 0}})
        EXPECT_EQ(own::cairo_image_get_pixel(s, x, y), 0) << x << "," << y;
    EXPECT_EQ(own::cairo_image_get_pixel(nullptr, 0, 0), 0);
    // An A8 surface stores one byte per pixel, so a four-byte read would span several pixels. The
    // answer is 0 rather than a mixed word.
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    EXPECT_EQ(own::cairo_image_get_pixel(a8, 0, 0), 0);
    // A recording surface keeps drawing commands and has no pixel memory to read or blur.
    cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    EXPECT_EQ(own::cairo_image_get_pixel(rec, 0, 0), 0);
    own::cairo_process_image_blur1(rec);  // not an image: nothing happens
    cairo_surface_destroy(rec);
    cairo_surface_destroy(a8);
    cairo_surface_destroy(s);
}

// ---- PNG files in memory -----------------------------------------------------------------

TEST(BindingPng, ReaderPadsOneShortReadThenFails) {
    // The cursor is a pointer and a count that the reader moves forward on each call. Asking for
    // 10 bytes with 4 left copies the 4, fills the other 6 with zeros and still succeeds. Only the
    // next request finds nothing left and fails.
    const unsigned char src[4] = {1, 2, 3, 4};
    MemoryReadCursor cur{src, 4};
    unsigned char dst[10];
    // Filling the target with 0xEE first makes sure that the zeros seen later were written by the
    // reader.
    std::memset(dst, 0xEE, sizeof dst);
    EXPECT_EQ(readPngFromMemory(&cur, dst, 0), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(readPngFromMemory(&cur, dst, 10), CAIRO_STATUS_SUCCESS);
    const unsigned char want[10] = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(dst, want, 10), 0);
    EXPECT_EQ(cur.remaining, 0);
    EXPECT_EQ(readPngFromMemory(&cur, dst, 1), CAIRO_STATUS_READ_ERROR);

    // A request that fits advances both fields by the same amount: 3 of 4 bytes taken leaves 1,
    // with the pointer at the fourth byte.
    MemoryReadCursor exact{src, 4};
    EXPECT_EQ(readPngFromMemory(&exact, dst, 3), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(exact.remaining, 1);
    EXPECT_EQ(exact.data, src + 3);
    // A negative count is treated as already empty. Taken as an unsigned size it would turn into a
    // huge length.
    MemoryReadCursor negative{src, -5};
    EXPECT_EQ(readPngFromMemory(&negative, dst, 1), CAIRO_STATUS_READ_ERROR);
}

std::vector<unsigned char> pngOf(cairo_surface_t* s) {
    std::vector<unsigned char> out;
    // cairo hands the file over in pieces, and the callback appends each one to the vector passed
    // as closure. The lambda captures nothing, which is what lets it convert to the plain C
    // function pointer cairo expects.
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int n) {
            auto* v = static_cast<std::vector<unsigned char>*>(closure);
            v->insert(v->end(), data, data + n);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return out;
}

TEST(BindingPng, DecodesValidAndReportsDamagedFiles) {
    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 3);
    cairo_t* cr = cairo_create(src);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::vector<unsigned char> png = pngOf(src);
    cairo_surface_destroy(src);
    // The damaged variants below flip bytes from offset 16 on and cut the file in half, so they
    // need a file long enough for both to matter. It also stops the test if encoding failed and
    // left the vector empty.
    ASSERT_GT(png.size(), 50u);

    cairo_surface_t* ok = own::cairo_image_surface_create_from_png_data(png.data(), int32_t(png.size()));
    ASSERT_EQ(cairo_surface_status(ok), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(ok), 5);
    EXPECT_EQ(cairo_image_surface_get_height(ok), 3);
    // The last pixel of the 5 x 3 image is checked as an unsigned word, alpha first: 0xFFFF0000 is
    // opaque red. The getter returns it signed, hence the cast.
    EXPECT_EQ(static_cast<uint32_t>(own::cairo_image_get_pixel(ok, 4, 2)), 0xFFFF0000u);
    cairo_surface_destroy(ok);

    std::vector<unsigned char> corrupt = png;
    // The first 16 bytes hold the PNG signature and the length and type of the header chunk. They
    // stay intact, so the file is still recognised as a PNG and decoding has to fail on what
    // follows.
    for (size_t i = 16; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
    struct Damaged {
        const char* what;
        const void* data;
        int32_t length;
    };
    const Damaged damaged[] = {
        {"empty", png.data(), 0},
        {"null", nullptr, 100},
        {"negative length", png.data(), -1},
        {"cut", png.data(), int32_t(png.size() / 2)},
        {"corrupt", corrupt.data(), int32_t(corrupt.size())},
    };
    for (const Damaged& d : damaged) {
        // Failure comes back as a surface in an error state, whose status can be read and which
        // can be destroyed like any other, so scripts need no separate null check.
        cairo_surface_t* s =
            own::cairo_image_surface_create_from_png_data(const_cast<void*>(d.data), d.length);
        EXPECT_NE(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << d.what;
        cairo_surface_destroy(s);
    }

    // A length beyond a block the binding made is cut to the block.
    void* block = newMemoryBlock(int32_t(png.size()));
    // The block remembers its own size, so the INT32_MAX passed below as length cannot take the
    // reader past the copied file.
    std::memcpy(block, png.data(), png.size());
    cairo_surface_t* fromBlock = own::cairo_image_surface_create_from_png_data(block, INT32_MAX);
    EXPECT_EQ(cairo_surface_status(fromBlock), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(fromBlock);
    freeMemoryBlock(block);
}

// ---- blocks ------------------------------------------------------------------------------

int32_t headerTotal(const void* payload) {
    // A block starts with an 8-byte header before the pointer callers hold. Its first four bytes
    // store the total size, header included, so 10 payload bytes give 18. memcpy reads the value
    // without assuming anything about alignment or type.
    int32_t total;
    std::memcpy(&total, static_cast<const unsigned char*>(payload) - 8, 4);
    return total;
}

TEST(BindingBlocks, SizesTotalsAndZeroFill) {
    // The count is shared by the whole process, so the tests compare against its value at the
    // start instead of against zero.
    const size_t before = liveBlockCount();
    // A size of zero is a valid request and gives a real block of header only. Null is kept for
    // sizes that cannot be served.
    void* empty = own::cairo_byteptr_create(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(own::cairo_byteptr_size(empty), 0);
    EXPECT_EQ(headerTotal(empty), 8);

    void* ten = own::cairo_byteptr_create(10);
    EXPECT_EQ(own::cairo_byteptr_size(ten), 10);
    EXPECT_EQ(headerTotal(ten), 18);
    EXPECT_EQ(memoryBlockSize(ten), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<unsigned char*>(ten)[i], 0);

    // Lengths of number arrays are counted in doubles, while the header counts bytes: 8 + 3 x 8 =
    // 32.
    void* three = own::cairo_doubleptr_create(3);
    EXPECT_EQ(own::cairo_doubleptr_length(three), 3);
    EXPECT_EQ(headerTotal(three), 32);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(own::cairo_doubleptr_get_value(three, i), 0.0);

    EXPECT_EQ(liveBlockCount(), before + 3);
    freeMemoryBlock(empty);
    freeMemoryBlock(ten);
    freeBlock(three, BlockKind::Numbers);
    EXPECT_EQ(liveBlockCount(), before);
}

TEST(BindingBlocks, NegativeAndOverflowingSizesGiveNull) {
    const size_t before = liveBlockCount();
    // The header has to fit in the 32-bit total as well. INT32_MAX - 7 is the smallest byte size
    // that does not: 2147483640 + 8 is one more than INT32_MAX.
    for (int32_t n : {-1, -8, INT32_MIN, INT32_MAX, INT32_MAX - 7}) {
        EXPECT_EQ(own::cairo_byteptr_create(n), nullptr) << n;
        EXPECT_EQ(newMemoryBlock(n), nullptr) << n;
    }
    // INT32_MAX / 8 is 268435455. Times 8 that is 2147483640, which still fits, but adding the
    // header does not, so the check must cover the sum and not only the product.
    for (int32_t n : {-1, INT32_MIN, INT32_MAX, INT32_MAX / 8})
        EXPECT_EQ(own::cairo_doubleptr_create(n), nullptr) << n;
    EXPECT_EQ(liveBlockCount(), before);
}

TEST(BindingBlocks, NumberArrayIndicesOutsideReadZeroAndWriteNothing) {
    void* a = own::cairo_doubleptr_create(2);
    own::cairo_doubleptr_set_value(a, 0, 1.5);
    own::cairo_doubleptr_set_value(a, 1, -2.5);
    // Index 2 is the first one past a two-element array. The extreme values would wrap to some
    // other offset if they were multiplied by 8 before being checked.
    for (int32_t i : {-1, 2, 3, INT32_MAX, INT32_MIN}) {
        own::cairo_doubleptr_set_value(a, i, 99.0);
        EXPECT_EQ(own::cairo_doubleptr_get_value(a, i), 0.0) << i;
    }
    EXPECT_EQ(own::cairo_doubleptr_get_value(a, 0), 1.5);
    EXPECT_EQ(own::cairo_doubleptr_get_value(a, 1), -2.5);
    // Not a number array: reads give 0, writes nothing.
    void* bytes = own::cairo_byteptr_create(64);
    own::cairo_doubleptr_set_value(bytes, 0, 7.0);
    EXPECT_EQ(static_cast<unsigned char*>(bytes)[0], 0);
    EXPECT_EQ(own::cairo_doubleptr_length(bytes), 0);
    EXPECT_EQ(own::cairo_doubleptr_get_value(nullptr, 0), 0.0);
    freeMemoryBlock(bytes);
    freeBlock(a, BlockKind::Numbers);
}

TEST(BindingBlocks, FreedOnceWhateverTheRoute) {
    const size_t before = liveBlockCount();
    void* b = newMemoryBlock(4);
    EXPECT_TRUE(freeBlock(b, BlockKind::Bytes));
    // A second free reports false and does nothing. The size is asked for after the block is gone,
    // so the answer 0 cannot come from the freed header but only from a record of live blocks.
    EXPECT_FALSE(freeBlock(b, BlockKind::Bytes));
    EXPECT_EQ(memoryBlockSize(b), 0);

    // The hook after an explicit free, and a hook of another kind, free nothing.
    void* m = own::cairo_matrixptr_create();
    // Release hooks get the address of a userdata payload, and the payload holds the block
    // pointer. Hence the hooks are passed &held with a size of 8, not the block itself.
    void* held = m;
    EXPECT_EQ(releaseDoubleBlock(&held, 8), 1);
    EXPECT_NE(findBlock(m), nullptr);
    EXPECT_EQ(releaseMatrixBlock(&held, 8), 1);
    EXPECT_EQ(findBlock(m), nullptr);
    EXPECT_EQ(releaseMatrixBlock(&held, 8), 1);

    // A handle holding null, and a missing payload, are both accepted. Hooks return 1 in these
    // cases too and leave the block count alone.
    void* nothing = nullptr;
    EXPECT_EQ(releaseByteBlock(&nothing, 8), 1);
    EXPECT_EQ(releaseByteBlock(nullptr, 0), 1);
    EXPECT_EQ(releaseRegionBlock(&nothing, 8), 1);
    EXPECT_EQ(releaseCairoContext(&nothing, 8), 1);
    EXPECT_EQ(liveBlockCount(), before);
}

TEST(BindingBlocks, MatrixFieldsInCairoOrder) {
    void* m = own::cairo_matrixptr_create();
    // The six arguments of cairo_matrix_init come in memory order, xx, yx, xy, yy, x0, y0, so
    // distinct values 1 to 6 reveal any getter that reads the wrong field.
    cairo_matrix_init(static_cast<cairo_matrix_t*>(m), 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(own::cairo_matrixptr_get_xx(m), 1);
    EXPECT_EQ(own::cairo_matrixptr_get_yx(m), 2);
    EXPECT_EQ(own::cairo_matrixptr_get_xy(m), 3);
    EXPECT_EQ(own::cairo_matrixptr_get_yy(m), 4);
    EXPECT_EQ(own::cairo_matrixptr_get_x0(m), 5);
    EXPECT_EQ(own::cairo_matrixptr_get_y0(m), 6);
    own::cairo_matrixptr_set_x0(m, -7);
    EXPECT_EQ(static_cast<cairo_matrix_t*>(m)->x0, -7);
    // A number array of six serves as a matrix; a shorter one does not.
    void* six = own::cairo_doubleptr_create(6);
    // yy is the fourth double of a matrix, so it shows up at index 3 of the number array.
    own::cairo_matrixptr_set_yy(six, 9);
    EXPECT_EQ(own::cairo_doubleptr_get_value(six, 3), 9);
    // Five doubles are 40 bytes and a matrix needs 48. The write to y0 would land just past the
    // end, so it is dropped, and the read gives 0.
    void* five = own::cairo_doubleptr_create(5);
    own::cairo_matrixptr_set_y0(five, 9);
    EXPECT_EQ(own::cairo_matrixptr_get_y0(five), 0);
    freeBlock(five, BlockKind::Numbers);
    freeBlock(six, BlockKind::Numbers);
    freeBlock(m, BlockKind::Matrix);
}

// ---- regions -----------------------------------------------------------------------------

TEST(BindingRegions, OverlapCases) {
    void* r = own::pixman_region32_t_create();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(headerTotal(r), int32_t(8 + sizeof(pixman_region32_t)));
    EXPECT_FALSE(own::pixman_region32_overlaps(r, 0, 0, 100, 100));
    own::pixman_region32_add_rectangle(r, 0, 0, 10, 10);
    // Rectangles with a zero or negative side must add nothing to the region. The case at 20, 20
    // in the table below confirms it by expecting no overlap there.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 5}, {5, -3}})
        own::pixman_region32_add_rectangle(r, 20, 20, w, h);  // ignored
    struct Case {
        int x, y, w, h;
        bool want;
    };
    // Rectangles cover their start but not their end, so the 10 x 10 region spans 0 to 9 and one
    // starting at x = 10 only touches it. From -5, -5 a 6 x 6 square reaches pixel 0, 0 and
    // overlaps, while a 5 x 5 one stops at -1 and does not.
    const Case cases[] = {
        {5, 5, 10, 10, true}, {2, 2, 3, 3, true},  {10, 0, 5, 5, false},  {0, 10, 5, 5, false},
        {0, 0, 0, 5, false},  {0, 0, 5, 0, false}, {0, 0, -5, 5, false},  {20, 20, 5, 5, false},
        {-5, -5, 6, 6, true}, {9, 9, 1, 1, true},  {-5, -5, 5, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(own::pixman_region32_overlaps(r, c.x, c.y, c.w, c.h), c.want)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
    // Reinitialising empties the region but keeps the block, so the same handle goes on working
    // and still has to be released below.
    own::pixman_region32_reinit(r);
    EXPECT_FALSE(own::pixman_region32_overlaps(r, 5, 5, 10, 10));
    EXPECT_FALSE(own::pixman_region32_overlaps(nullptr, 5, 5, 10, 10));
    void* held = r;
    releaseRegionBlock(&held, 8);
    EXPECT_EQ(findBlock(r), nullptr);
}

TEST(BindingStrings, StrstrIsCaseSensitiveAndFindsEmpty) {
    EXPECT_TRUE(own::cairo_strstr("xBy", "B"));
    EXPECT_FALSE(own::cairo_strstr("xBy", "b"));
    EXPECT_TRUE(own::cairo_strstr("anything", ""));
    EXPECT_TRUE(own::cairo_strstr("", ""));
    EXPECT_FALSE(own::cairo_strstr("", "a"));
    EXPECT_TRUE(own::cairo_strstr("bold italic", "italic"));
}

// ---- checks on what natives hand to cairo ------------------------------------------------

TEST(BindingChecks, BlocksTooSmallOrOfTheWrongKindAreRefused) {
    // A text extents record is six doubles, 48 bytes, so the pair of arrays sits on either side of
    // the limit.
    void* five = own::cairo_doubleptr_create(5);
    void* six = own::cairo_doubleptr_create(6);
    void* region = own::pixman_region32_t_create();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cairo_t* cr = cairo_create(s);
    // checkArgs is picked by the address of the cairo function and looks at a tuple of the
    // arguments about to be passed. It returns the reason for refusing them, so the test can see
    // the decision itself.
    auto text = [&](void* ext) {
        return checkArgs<&cairo_text_extents>(
            std::tuple<cairo_t*, const char*, cairo_text_extents_t*>{cr, "x",
                                                                     static_cast<cairo_text_extents_t*>(ext)},
            std::make_index_sequence<3>{});
    };
    EXPECT_EQ(text(five), Refusal::TooSmall);
    EXPECT_EQ(text(six), Refusal::None);
    EXPECT_EQ(text(region), Refusal::WrongKind);
    EXPECT_EQ(text(nullptr), Refusal::NullPointer);
    double foreign[6];
    EXPECT_EQ(text(foreign), Refusal::None);  // memory the binding did not make passes as given

    // How much memory cairo reads depends here on another argument, the dash count, so five
    // doubles are enough for 5 and too few for 6. A negative count is refused as well. Null passes
    // when the count is 0, since that is how dashing is switched off.
    auto dash = [&](void* dashes, int n) {
        return checkArgs<&cairo_set_dash>(
            std::tuple<cairo_t*, const double*, int, double>{cr, static_cast<double*>(dashes), n, 0},
            std::make_index_sequence<4>{});
    };
    EXPECT_EQ(dash(five, 5), Refusal::None);
    EXPECT_EQ(dash(five, 6), Refusal::TooSmall);
    EXPECT_EQ(dash(five, -1), Refusal::TooSmall);
    EXPECT_EQ(dash(nullptr, 0), Refusal::None);

    // A block where a cairo object is expected, and a null context.
    auto status = [&](void* c) {
        return checkArgs<&cairo_status>(std::tuple<cairo_t*>{static_cast<cairo_t*>(c)},
                                        std::make_index_sequence<1>{});
    };
    // Handing cairo a number block as a context would make it read the doubles as its own
    // structure, so the kind of block is checked and not only whether the pointer is null.
    EXPECT_EQ(status(six), Refusal::WrongKind);
    EXPECT_EQ(status(nullptr), Refusal::NullPointer);
    EXPECT_EQ(status(cr), Refusal::None);
    // A null surface is let through to cairo_create, because cairo answers it with a context in an
    // error state instead of crashing.
    EXPECT_EQ(checkArgs<&cairo_create>(std::tuple<cairo_surface_t*>{nullptr}, std::make_index_sequence<1>{}),
              Refusal::None);

    // Pixel memory: stride x height must fit a block the binding made.
    auto* px = static_cast<unsigned char*>(newMemoryBlock(64));
    // Four rows of 16 bytes use exactly the 64 bytes of the block, and a fifth would need 80. The
    // product of two INT32_MAX values must not wrap into something small, so the size has to be
    // computed in a wider type or checked first.
    EXPECT_TRUE(pixelMemoryFits(px, 4, 16));
    EXPECT_FALSE(pixelMemoryFits(px, 5, 16));
    EXPECT_FALSE(pixelMemoryFits(px, 4, -16));
    EXPECT_FALSE(pixelMemoryFits(px, INT32_MAX, INT32_MAX));
    EXPECT_FALSE(pixelMemoryFits(nullptr, 1, 4));
    EXPECT_FALSE(pixelMemoryFits(static_cast<unsigned char*>(region), 1, 4));
    unsigned char mine[16];
    // The binding has no recorded size for memory it did not make, so it accepts any dimensions
    // and the caller stays responsible for them.
    EXPECT_TRUE(pixelMemoryFits(mine, 1000, 1000));

    freeMemoryBlock(px);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    void* held = region;
    releaseRegionBlock(&held, 8);
    freeBlock(five, BlockKind::Numbers);
    freeBlock(six, BlockKind::Numbers);
}

}  // namespace
