// State chunk: exact bytes, round trips, damaged chunks and the older block format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Shifting puts the lowest byte first, so the expected chunks are little-endian whatever the byte
// order of the machine running the test.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putFloat(Bytes& b, float f) { put32(b, bitsOf(f)); }
// The name takes its length plus one NUL, rounded up to a multiple of 4, so at least one zero byte
// follows it: "thresh" (6) fills 8 bytes, "adaptRelease" (12) fills 16.
void putName(Bytes& b, const std::string& name) {
    size_t n = (name.size() + 1 + 3) & ~size_t{3};
    for (size_t i = 0; i < n; ++i) b.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}
// The header word holds the type 0x81 in its top byte and the payload size, without the header
// itself, in the low 24 bits. For "thresh" that is 8 + 4 = 12, so the whole record takes 16 bytes.
Bytes paramRecord(const std::string& name, float value) {
    Bytes b;
    size_t n = (name.size() + 1 + 3) & ~size_t{3};
    put32(b, (0x81u << 24) | static_cast<uint32_t>(n + 4));
    putName(b, name);
    putFloat(b, value);
    return b;
}
Bytes dataRecord(const std::string& name, const Bytes& data) {
    Bytes b;
    size_t n = (name.size() + 1 + 3) & ~size_t{3};
    // The data is not padded, so the size counts its exact bytes: "vendor" with two data bytes
    // gives 8 + 2 = 10.
    put32(b, (0x82u << 24) | static_cast<uint32_t>(n + data.size()));
    putName(b, name);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Read as a little-endian word this is 0x80000000: type 0x80 with an empty payload.
const Bytes kEnd = {0, 0, 0, 0x80};

// The plugin hands out the buffer, so the bytes are copied before it goes back through freeBuffer
// on the same instance.
Bytes save(PluginInterface& p) {
    void* buf = nullptr;
    int32_t size = p.saveState(&buf);
    Bytes out(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + size);
    p.freeBuffer(buf);
    return out;
}

// Logs the callbacks as strings in the order they arrive, so a test can check both which
// parameters changed and that "loaded" came last. The callbacks are static and reach the log
// through the context pointer.
struct Events {
    std::vector<std::string> log;
    static int32_t onChange(PluginInterface*, void* ctx, const char*, void* buf, int32_t, uint32_t) {
        auto* c = static_cast<ParameterChange*>(buf);
        static_cast<Events*>(ctx)->log.push_back("changed " + std::to_string(c->index));
        return 1;
    }
    static int32_t onLoaded(PluginInterface*, void* ctx, const char* name, void* buf, int32_t size,
                            uint32_t flags) {
        EXPECT_EQ(name, nullptr);
        EXPECT_EQ(buf, nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(flags, EXT_NOTIFY);
        static_cast<Events*>(ctx)->log.push_back("loaded");
        return 1;
    }
    // The context is a raw pointer to this object, so it must stay in place while the plugin can
    // still call back.
    void attach(PluginInterface& p) {
        p.setCallback(CALLBACK_PARAMETER_CHANGED, &onChange, this);
        p.setCallback(CALLBACK_STATE_LOADED, &onLoaded, this);
    }
};

// Copies the chunk into a buffer that ends exactly at its last byte, so ASan sees any overrun.
bool loadExact(PluginInterface& p, const Bytes& chunk) {
    std::unique_ptr<uint8_t[]> buf(new uint8_t[chunk.size() ? chunk.size() : 1]);
    if (!chunk.empty()) std::memcpy(buf.get(), chunk.data(), chunk.size());
    return p.loadState(chunk.empty() ? nullptr : buf.get(), static_cast<int32_t>(chunk.size()));
}

}  // namespace

TEST(StateChunk, FreshChunkBytes) {
    auto p = makePlugin();
    // A null pointer asks for the size alone: three records of 16 bytes, one of 24 and the 4-byte
    // terminator make 76.
    EXPECT_EQ(p->saveState(nullptr), 76);
    const Bytes want = cat({paramRecord("thresh", 1.0f), paramRecord("ceiling", 1.0f),
                            paramRecord("release", p->getParameter(PARAM_RELEASE)),
                            paramRecord("adaptRelease", 0.0f), kEnd});
    const Bytes got = save(*p);
    ASSERT_EQ(got.size(), 76u);
    EXPECT_EQ(got, want);
    // Literal bytes check the layout without relying on the helpers above: size 12, type 0x81, the
    // padded name, then 1.0f (0x3F800000) lowest byte first.
    const Bytes head = {0x0C, 0, 0, 0x81, 't', 'h', 'r', 'e', 's', 'h', 0, 0, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), got.begin()));
    EXPECT_EQ(got[48 + 3], 0x81);  // "adaptRelease" record: name padded to 16
    EXPECT_EQ(got[48], 24 - 4);
}

TEST(StateChunk, RoundTripGivesIdenticalBytes) {
    auto a = makePlugin();
    a->setParameter(PARAM_THRESHOLD, 0.3f);
    a->setParameter(PARAM_CEILING, 0.8f);
    a->setParameter(PARAM_RELEASE, 0.1f);
    a->setParameter(PARAM_ADAPTIVE_RELEASE, 1.0f);
    const Bytes first = save(*a);
    auto b = makePlugin();
    ASSERT_TRUE(loadExact(*b, first));
    EXPECT_EQ(save(*b), first);
    // The threshold field holds the converted value, so this fails if a load updates only the
    // normalised parameter.
    EXPECT_FLOAT_EQ(b->threshold, decibelToPlain(0.3f, kLevelMin, 1.0f, 1.0f));
    EXPECT_EQ(b->adaptiveRelease, 1.0f);
    // A negative zero is stored as zero, so a reload gives the same bytes again.
    ASSERT_TRUE(loadExact(*b, cat({paramRecord("ceiling", -0.0f), kEnd})));
    // The bits are compared because -0.0f == 0.0f is true and would hide a stored sign.
    EXPECT_EQ(bitsOf(b->getParameter(PARAM_CEILING)), 0u);
}

TEST(StateChunk, LoadCases) {
    const float inf = std::numeric_limits<float>::infinity();
    const Bytes full = cat({paramRecord("thresh", 0.5f), paramRecord("ceiling", 0.25f), kEnd});
    struct Case {
        const char* name;
        Bytes chunk;
        bool result;
        std::vector<float> values;  // expected normalised values of the four parameters
        std::vector<std::string> events;
    };
    // The default release, expected wherever a case leaves it alone; the other three defaults are
    // 1, 1 and 0.
    const float r = 0.6220732f;
    // A change is logged only when the value really moves: 7.0 for "thresh" is clamped to 1,
    // already the default, so only release (-2 clamped to 0) reports. "loaded" is expected even
    // when the load returns false. In "name without NUL skipped" the 8-byte payload is four
    // letters and a float, so the name has no end inside its field, yet the record after it still
    // loads.
    const std::vector<Case> cases = {
        {"null", {}, true, {1, 1, r, 0}, {"loaded"}},
        {"terminator only", kEnd, true, {1, 1, r, 0}, {"loaded"}},
        {"release only",
         cat({paramRecord("release", 0.5f), kEnd}),
         true,
         {1, 1, 0.5f, 0},
         {"changed 2", "loaded"}},
        {"by number", cat({paramRecord("#3", 1.0f), kEnd}), true, {1, 1, r, 1}, {"changed 3", "loaded"}},
        {"unknown id skipped",
         cat({paramRecord("gain", 0.1f), paramRecord("thresh", 0.5f), kEnd}),
         true,
         {0.5f, 1, r, 0},
         {"changed 0", "loaded"}},
        {"no terminator", cat({paramRecord("thresh", 0.5f)}), true, {0.5f, 1, r, 0}, {"changed 0", "loaded"}},
        {"unknown type skipped",
         cat({paramRecord("thresh", 0.5f), Bytes{4, 0, 0, 0x90, 1, 2, 3, 4}, paramRecord("ceiling", 0.5f),
              kEnd}),
         true,
         {0.5f, 0.5f, r, 0},
         {"changed 0", "changed 1", "loaded"}},
        {"name without NUL skipped",
         cat({paramRecord("thresh", 0.5f), Bytes{8, 0, 0, 0x81, 'c', 'e', 'i', 'l', 0, 0, 0, 0x3F},
              paramRecord("ceiling", 0.5f), kEnd}),
         true,
         {0.5f, 0.5f, r, 0},
         {"changed 0", "changed 1", "loaded"}},
        {"values clamped, infinities ignored",
         cat({paramRecord("thresh", 7.0f), paramRecord("ceiling", -inf), paramRecord("release", -2.0f),
              kEnd}),
         true,
         {1, 1, 0, 0},
         {"changed 2", "loaded"}},
        {"vendor record at the very end",
         cat({paramRecord("thresh", 0.5f), dataRecord("vendor", {1, 2})}),
         true,
         {0.5f, 1, r, 0},
         {"changed 0", "loaded"}},
        {"vstuid record", cat({dataRecord("vstuid", {}), kEnd}), false, {1, 1, r, 0}, {"loaded"}},
        {"first byte zero",
         cat({Bytes{0, 1, 0, 0x81}, Bytes(256, 0), kEnd}),
         false,
         {1, 1, r, 0},
         {"loaded"}},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8}, false, {1, 1, r, 0}, {"loaded"}},
    };
    for (const auto& c : cases) {
        auto p = makePlugin();
        Events ev;
        ev.attach(*p);
        EXPECT_EQ(loadExact(*p, c.chunk), c.result) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(p->getParameter(i), c.values[i]) << c.name << " param " << i;
        EXPECT_EQ(ev.log, c.events) << c.name;
    }
    (void)full;
}

TEST(StateChunk, TruncatedAnywhereLoadsWhatFitsAndNeverOverruns) {
    auto src = makePlugin();
    // These values all differ from the defaults, so a parameter that was loaded can be told from
    // one that was not.
    src->setParameter(PARAM_THRESHOLD, 0.5f);
    src->setParameter(PARAM_CEILING, 0.5f);
    src->setParameter(PARAM_RELEASE, 0.5f);
    src->setParameter(PARAM_ADAPTIVE_RELEASE, 1.0f);
    const Bytes chunk = cat({save(*src), Bytes{}});
    // Offsets just past each record in the 76-byte chunk; the terminator fills 72 to 75.
    const int recordEnds[] = {16, 32, 48, 72};
    for (size_t cut = 5; cut < chunk.size(); ++cut) {
        Bytes part(chunk.begin(), chunk.begin() + static_cast<long>(cut));
        auto p = makePlugin();
        Events ev;
        ev.attach(*p);
        int complete = 0;
        // Records are stored in parameter order, so this count is also the index of the first
        // parameter that must keep its default.
        for (int e : recordEnds) complete += static_cast<int>(cut) >= e;
        // A cut inside a header reads as an unterminated chunk; a cut inside a payload fails.
        const bool atBoundary = std::find(std::begin(recordEnds), std::end(recordEnds),
                                          static_cast<int>(cut)) != std::end(recordEnds) ||
                                (cut > 72);
        bool headerOnlyPartial = false;
        for (int e : recordEnds)
            headerOnlyPartial |= cut > static_cast<size_t>(e) && cut < static_cast<size_t>(e) + 4;
        // With a cut at 40, two records are whole and the third has its header (32 to 35) but only
        // 4 of its 12 payload bytes: the load fails, yet the first two parameters keep their new
        // values. A cut at 34 leaves half a header and succeeds.
        EXPECT_EQ(loadExact(*p, part), atBoundary || headerOnlyPartial) << cut;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(p->getParameter(i),
                            i < complete ? src->getParameter(i) : p->getParameterDefault(i))
                << cut << " " << i;
        EXPECT_EQ(ev.log.back(), "loaded");
    }
}

namespace {

// A block is a 4-byte length, which does not count itself, followed by that many bytes: the type
// sits at offset 8 in them and the fields start at 20. Fields that do not fit are dropped and
// unused bytes stay zero.
Bytes legacyBlock(int32_t type, const Bytes& fields, int32_t length) {
    Bytes out(4 + static_cast<size_t>(length), 0);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(length >> (8 * i));
        out[4 + 8 + i] = static_cast<uint8_t>(type >> (8 * i));
    }
    for (size_t i = 0; i < fields.size() && 20 + i < static_cast<size_t>(length); ++i)
        out[4 + 20 + i] = fields[i];
    return out;
}
// The length 28 is the 20 bytes before the fields plus a 4-byte number and a 4-byte float. The
// value is plain, not normalised as in the newer records.
Bytes legacyParam(int32_t number, float plain) {
    Bytes f;
    put32(f, static_cast<uint32_t>(number));
    putFloat(f, plain);
    return legacyBlock(6, f, 28);
}
// Leaves 20 bytes for the id, so the 19 characters of "brask-vexolimiter-1" still end in a zero
// byte.
Bytes legacyId(const std::string& id) { return legacyBlock(12, Bytes(id.begin(), id.end()), 20 + 20); }
const Bytes kLegacyHeader = legacyBlock(1, {}, 0x15);

}  // namespace

TEST(StateChunk, LegacyFormat) {
    const float r = 0.6220732f;
    // The blocks carry plain values while getParameter returns normalised ones, so the expected
    // value goes through the same conversion.
    const float half = decibelToNorm(0.5f, kLevelMin, 1.0f, 1.0f);
    struct Case {
        const char* name;
        Bytes chunk;
        bool result;
        std::vector<float> values;
    };
    // Number 7 matches no parameter and is passed over without failing the load. The bytes 0x10,
    // 0x01, 0, 0 announce a block of 272 bytes with nothing behind them, which fails but does not
    // undo the threshold already read. The 24-byte type-6 block has room for a number but no
    // value.
    const std::vector<Case> cases = {
        {"threshold, ceiling, release",
         cat({kLegacyHeader, legacyId("brask-vexolimiter-1"), legacyParam(0, 0.5f), legacyParam(1, 0.5f),
              legacyParam(2, 0.05f), legacyParam(7, 0.5f)}),
         true,
         {half, half, timeToNorm(0.05f, 0.001f, 5.0f, 1.0f), 0}},
        {"other product",
         cat({kLegacyHeader, legacyId("brask-otherthing-1"), legacyParam(0, 0.5f)}),
         false,
         {1, 1, r, 0}},
        {"parameters before a bad block stay",
         cat({kLegacyHeader, legacyParam(0, 0.5f), Bytes{0x10, 0x01, 0, 0}}),
         false,
         {half, 1, r, 0}},
        {"block runs past the end",
         cat({kLegacyHeader, legacyParam(1, 0.5f), Bytes{40, 0, 0, 0, 1, 2}}),
         false,
         {1, half, r, 0}},
        {"short type-6 block skipped",
         cat({kLegacyHeader, legacyBlock(6, {0, 0, 0, 0}, 24), legacyParam(2, 1.0f)}),
         true,
         {1, 1, timeToNorm(1.0f, 0.001f, 5.0f, 1.0f), 0}},
        {"non-finite plain ignored",
         cat({kLegacyHeader, legacyParam(0, std::numeric_limits<float>::infinity())}),
         true,
         {1, 1, r, 0}},
    };
    for (const auto& c : cases) {
        // Makes sure the case opens with the low length byte of the legacy header, 0x15, before
        // its result is judged.
        ASSERT_EQ(c.chunk[0], 0x15) << c.name;
        auto p = makePlugin();
        EXPECT_EQ(loadExact(*p, c.chunk), c.result) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p->getParameter(i), c.values[i]) << c.name << " " << i;
    }
}

TEST(StateChunk, NamedRecordsAndCustomState) {
    auto p = makePlugin();
    uint8_t buf[32] = {};
    const uint8_t data[3] = {7, 8, 9};
    // With a null buffer only the size is returned. "abc" and its NUL fit in 4 bytes, while "abcd"
    // needs 8.
    EXPECT_EQ(p->writeNamedChunk(nullptr, "abc", data, 3), 4 + 4 + 3);
    EXPECT_EQ(p->writeNamedChunk(buf, "abcd", data, 3), 4 + 8 + 3);
    // The size byte is 8 + 3 = 11, leaving out the 4-byte header that the returned 15 includes.
    const uint8_t want[] = {11, 0, 0, 0x82, 'a', 'b', 'c', 'd', 0, 0, 0, 0, 7, 8, 9};
    EXPECT_EQ(std::memcmp(buf, want, sizeof(want)), 0);
    EXPECT_EQ(p->writeCustomState(nullptr), 0);
    EXPECT_EQ(p->readState(nullptr, 10), 0);
    // writeStateAt writes after the offset and returns the chunk size alone.
    std::vector<uint8_t> big(100, 0xEE);
    EXPECT_EQ(p->writeStateAt(big.data(), 10), 76);
    EXPECT_EQ(big[9], 0xEE);
    EXPECT_EQ(big[10 + 3], 0x81);
    // The chunk covers bytes 10 to 85, so 9 and 86 are the neighbours that must keep their fill.
    EXPECT_EQ(big[86], 0xEE);
}
