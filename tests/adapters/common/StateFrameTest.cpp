// The framed state: header, chunk and bypass trailer, read from every shape of stream.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FakePlugin.h"
#include "common/StateFrame.h"

namespace {

using namespace vexo::adapters;
using vexo::testing::FakeConfig;
using vexo::testing::FakePlugin;
using Bytes = std::vector<uint8_t>;

// Runs the state reader and writer against a byte vector that serves as both source and sink.
// Writes append at the end while reads advance a separate position, so a stream just written can
// be read from its start without rewinding. The tests build frames by hand, then check the result
// code, the chunks that reached the fake plug-in and the bypass flag, since a wrong reading may
// show in just one of them.
class Memory final : public StateSource, public StateSink {
public:
    explicit Memory(Bytes bytes = {}) : bytes(std::move(bytes)) {}
    int64_t remaining() override { return static_cast<int64_t>(bytes.size() - position); }
    bool read(void* buffer, int32_t size) override {
        // Compares with the bytes left instead of adding to the position, so a large size cannot
        // overflow. A failed read copies nothing and leaves the position where it was.
        if (size < 0 || static_cast<size_t>(size) > bytes.size() - position) return false;
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(size));
        position += static_cast<size_t>(size);
        return true;
    }
    bool write(const void* buffer, int32_t size) override {
        if (failWrites) return false;
        auto* p = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + size);
        return true;
    }
    Bytes bytes;
    size_t position = 0;
    bool failWrites = false;
};

// The stated length is given apart from the chunk so that a case can make them disagree, such as 4
// for a chunk of three bytes.
Bytes framed(const Bytes& chunk, int32_t stated, const Bytes& tail = {}) {
    Bytes b = {'S', 'i', 'z', 'e'};
    // Lowest byte first: 3 becomes 3, 0, 0, 0. The unsigned cast makes -1 come out as four 255
    // bytes.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(stated) >> (8 * i)));
    b.insert(b.end(), chunk.begin(), chunk.end());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// A four-letter tag, the length 4 and the value 1, both numbers with the lowest byte first.
const Bytes kBypassOn = {'B', 'y', 'p', 's', 4, 0, 0, 0, 1, 0, 0, 0};

TEST(StateFrame, StreamTable) {
    const Bytes abc = {'a', 'b', 'c'};
    const Bytes bare = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
    struct Case {
        const char* name;
        Bytes bytes;
        StateResult result;
        std::vector<Bytes> loads;
        bool bypass;  // starts true: failures and empty streams keep it
    } cases[] = {
        {"empty", {}, StateResult::Loaded, {}, true},
        {"one byte", {'S'}, StateResult::Malformed, {}, true},
        {"seven bytes", {'S', 'i', 'z', 'e', 1, 0, 0}, StateResult::Malformed, {}, true},
        {"stated length 0", framed({}, 0), StateResult::Loaded, {}, false},
        {"framed chunk", framed(abc, 3), StateResult::Loaded, {abc}, false},
        {"bare chunk", bare, StateResult::Loaded, {bare}, false},
        {"negative length", framed(abc, -1), StateResult::Malformed, {}, true},
        {"too long", framed(abc, 4), StateResult::Malformed, {}, true},
        {"bypass trailer", framed(abc, 3, kBypassOn), StateResult::Loaded, {abc}, true},
        {"other trailing bytes",
         framed(abc, 3, {'x', 'y', 'z', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         StateResult::Loaded,
         {abc},
         false},
        {"cut trailer", framed(abc, 3, {'B', 'y', 'p', 's', 4, 0, 0, 0}), StateResult::Loaded, {abc}, false},
        {"bare chunk that begins like a trailer", kBypassOn, StateResult::Loaded, {kBypassOn}, false},
    };
    for (const Case& c : cases) {
        FakePlugin plugin{FakeConfig{}};
        Memory stream(c.bytes);
        // Starting from true tells a reader that cleared the flag from one that left it untouched.
        // In the bypass trailer case true is also the value read.
        bool bypass = true;
        EXPECT_EQ(readStateFrame(stream, plugin, &bypass), c.result) << c.name;
        EXPECT_EQ(plugin.loaded, c.loads) << c.name;
        EXPECT_EQ(bypass, c.bypass) << c.name;
    }
}

// A chunk the plug-in refuses is reported, and the trailer after it is not taken.
TEST(StateFrame, RefusedChunkIsReported) {
    FakeConfig config;
    config.refuseState = true;
    // The refusal is tried on both routes: a framed chunk, and 64 zero bytes that carry no header
    // and so load as a bare chunk.
    for (const Bytes& bytes : {framed({'a', 'b', 'c'}, 3, kBypassOn), Bytes(64, 0)}) {
        FakePlugin plugin{config};
        Memory stream(bytes);
        // Starts false so that taking the trailer, which says on, would show.
        bool bypass = false;
        EXPECT_EQ(readStateFrame(stream, plugin, &bypass), StateResult::Refused);
        EXPECT_EQ(plugin.loaded.size(), 1u);
        EXPECT_FALSE(bypass);
    }
}

TEST(StateFrame, WritesHeaderChunkAndTrailer) {
    FakeConfig config;
    config.state = {9, 8, 7};
    FakePlugin plugin{config};
    Memory stream;
    ASSERT_EQ(writeStateFrame(stream, plugin, true), StateResult::Saved);
    EXPECT_EQ(stream.bytes, framed(config.state, 3, kBypassOn));

    FakePlugin reader{FakeConfig{}};
    bool bypass = false;
    // Reads back the same stream, whose position is still 0 after the write.
    ASSERT_EQ(readStateFrame(stream, reader, &bypass), StateResult::Loaded);
    EXPECT_EQ(reader.loaded, std::vector<Bytes>{config.state});
    EXPECT_TRUE(bypass);

    Memory failing;
    failing.failWrites = true;
    EXPECT_EQ(writeStateFrame(failing, plugin, false), StateResult::WriteFailed);
}

}  // namespace
