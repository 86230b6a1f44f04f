// The embedded GUI script as built: its compiled stream walked field by field over the inflated
// buffer, and the unpacking with its failure and retry.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "StreamSupport.h"
#include "vexo/GuiScript.h"

namespace {

using streamtest::Bytes;
using streamtest::WProto;

// Checks the embedded GUI script from two sides. The GuiStream tests read the real buffer,
// inflated before main runs, walk its stream into a tree of prototypes and compare names and
// embedded data with this set and the asset files. The Unpack tests leave that buffer alone and
// call unpackScript on small buffers with a flag of their own, so failures can be provoked and
// retried.
const std::set<std::string> kSources = {"script", "../../toolkit/scripts/cairo",
                                        "../../toolkit/scripts/toolkitx", "widgetdlg", "widgets"};

Bytes asset(const std::string& name) {
    const std::string text = streamtest::read_file(std::string(VEXO_GUI_ASSETS) + "/" + name);
    return Bytes(text.begin(), text.end());
}

Bytes payload(const streamtest::WObj& o) { return Bytes(o.bytes.begin(), o.bytes.end()); }

// Every prototype below p (p included), with the userdata literals each holds.
void collect(const WProto& p, std::vector<const WProto*>& all) {
    // Parents come before their children. The pointers refer into the caller's tree, which must
    // outlive the list and not be changed meanwhile.
    all.push_back(&p);
    for (const WProto& c : p.children) collect(c, all);
}

// Literals keep their stored order, so the comparisons below check order as well as content.
std::vector<Bytes> userdataLiterals(const WProto& p) {
    std::vector<Bytes> found;
    for (const auto& literal : p.literals) {
        if (literal.type == streamtest::T_USERDATA) found.push_back(payload(literal));
    }
    return found;
}

TEST(GuiStream, InflatedAtLoad) {
    // The static initialiser did the work: the editor's call inflates nothing.
    EXPECT_EQ(vexo::guiScriptPacked, 0);
    vexo::unpackGuiScript();
    EXPECT_EQ(vexo::guiScriptPacked, 0);
    // The flag alone would not show that data arrived, so the start of the buffer is checked too.
    EXPECT_EQ(vexo::guiScriptBuffer()[0], 0xFA);
    EXPECT_EQ(vexo::guiScriptBuffer()[1], 0xFA);
}

TEST(GuiStream, WalksAsOneTreeOfTheFiveSources) {
    const Bytes image(vexo::guiScriptBuffer(), vexo::guiScriptBuffer() + vexo::guiScriptInflatedLength);
    streamtest::Walker walker(image);
    WProto top;
    ASSERT_TRUE(walker.stream(top)) << "stopped at " << walker.pos << " of " << image.size();
    // The walk has to end exactly at the stored length, so bytes left over after the tree count as
    // an error.
    EXPECT_EQ(walker.pos, static_cast<size_t>(vexo::guiScriptInflatedLength));
    EXPECT_EQ(top.name.bytes, "main");
    EXPECT_EQ(top.source.bytes, "script");

    std::vector<const WProto*> all;
    collect(top, all);
    std::map<std::string, int> perSource;
    for (const WProto* p : all) {
        ASSERT_EQ(p->source.type, streamtest::T_STRING);
        EXPECT_TRUE(kSources.count(p->source.bytes)) << p->source.bytes << " (" << p->name.bytes << ")";
        perSource[p->source.bytes]++;
    }
    // Each name was found in kSources above, so an equal count means that no source is absent.
    EXPECT_EQ(perSource.size(), kSources.size()) << "every source contributes prototypes";

    // The fonts are literals of the main body, the images of init, each equal to its file.
    const std::vector<Bytes> fonts = {asset("ifont.ttf"), asset("keltocond.ttf"), asset("kelto.ttf")};
    EXPECT_EQ(userdataLiterals(top), fonts);
    const WProto* init = nullptr;
    for (const WProto& c : top.children) {
        // Only direct children of the main body are searched, so a nested function called init
        // would not be found here.
        if (c.name.bytes == "init") init = &c;
    }
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->source.bytes, "script");
    const std::vector<Bytes> images = {asset("background.png"), asset("handleh.png"), asset("handlev.png"),
                                       asset("checkmark.png")};
    EXPECT_EQ(userdataLiterals(*init), images);
    for (const WProto* p : all) {
        // Comparing addresses works because init and the entries of all point into the same tree.
        if (p != &top && p != init) {
            EXPECT_TRUE(userdataLiterals(*p).empty()) << p->name.bytes;
        }
    }
}

TEST(GuiStream, AssetsHaveTheirPanelSizes) {
    // PNG width and height sit big-endian at bytes 16 and 20 of the header chunk.
    struct Case {
        const char* file;
        uint32_t width, height;
    } cases[] = {{"background.png", 478, 235},
                 {"handleh.png", 15, 33},
                 {"handlev.png", 21, 20},
                 {"checkmark.png", 27, 53}};
    for (const Case& c : cases) {
        const Bytes png = asset(c.file);
        // The checks below read up to byte 25, so a shorter file has to stop here.
        ASSERT_GT(png.size(), 26u) << c.file;
        auto be32 = [&](size_t at) {
            // For a width of 478 the bytes are 0, 0, 1 and 222, and 256 + 222 = 478. The casts
            // keep a high first byte from overflowing int when shifted by 24.
            return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 |
                   png[at + 3];
        };
        EXPECT_EQ(be32(16), c.width) << c.file;
        EXPECT_EQ(be32(20), c.height) << c.file;
        EXPECT_EQ(png[24], 8) << c.file << ": 8 bits per channel";
        EXPECT_EQ(png[25], 6) << c.file << ": RGBA";
    }
}

// Compresses a known pattern for each test. The flag starts at 1, meaning still packed, and turns
// 0 once unpacking has succeeded.
class Unpack : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < plain.size(); i++) plain[i] = static_cast<unsigned char>(i * 7);
        // compressBound gives the worst case size. compress2 then stores the real size in length,
        // and the second resize cuts the buffer to it.
        uLongf length = compressBound(plain.size());
        packedBytes.resize(length);
        ASSERT_EQ(compress2(packedBytes.data(), &length, plain.data(), plain.size(), 9), Z_OK);
        packedBytes.resize(length);
    }
    // The result only points at the compressed bytes, the destination and the flag, so the
    // compressed buffer must outlive the call that uses it.
    vexo::PackedScript script(const Bytes& compressed, int32_t inflated) {
        return vexo::PackedScript{compressed.data(), static_cast<int32_t>(compressed.size()),
                                  destination.data(), inflated, &flag};
    }
    // Runs the unpack; the thrown C string, or "" when nothing was thrown.
    std::string attempt(const vexo::PackedScript& s) {
        try {
            vexo::unpackScript(s);
        } catch (const char* e) {
            return e;
        }
        return "";
    }

    Bytes plain = Bytes(4000);
    Bytes packedBytes;
    Bytes destination = Bytes(4000, 0);
    int32_t flag = 1;
};

TEST_F(Unpack, CorruptInputThrowsAndARetrySucceeds) {
    Bytes corrupt = packedBytes;
    corrupt[corrupt.size() / 2] ^= 0x55;
    EXPECT_EQ(attempt(script(corrupt, 4000)), "Error");
    EXPECT_EQ(flag, 1);
    // The cut removes the zlib checksum at the end together with some of the data before it.
    Bytes truncated(packedBytes.begin(), packedBytes.end() - 10);
    EXPECT_EQ(attempt(script(truncated, 4000)), "Error");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(attempt(script(packedBytes, 3999)), "Error") << "more data than the stored length";
    // The failed tries may have left partial data in the destination. A good stream must still
    // give the exact pattern.
    EXPECT_EQ(attempt(script(packedBytes, 4000)), "");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(destination, plain);
}

TEST_F(Unpack, ShortStreamIsAFailure) {
    // Inflating to fewer bytes than stored would leave zeros where the loader expects script.
    destination.assign(5000, 0);
    // The destination grows along with the claimed length, so the stream ends 1000 bytes early
    // without any risk of running over the buffer.
    EXPECT_EQ(attempt(script(packedBytes, 5000)), "Error");
    EXPECT_EQ(flag, 1);
}

TEST_F(Unpack, NothingHappensOnceUnpacked) {
    flag = 0;
    Bytes garbage(16, 0xEE);
    // The garbage would fail if it were read. No error and a destination still full of zeros show
    // that a cleared flag ends the call early.
    EXPECT_EQ(attempt(script(garbage, 4000)), "");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(destination, Bytes(4000, 0));
}

}  // namespace
