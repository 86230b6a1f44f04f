// The archive of factory presets: minizip's memory I/O, entry names and entry reads over zips
// made in memory, and archives that are damaged.
#include <gtest/gtest.h>

#include <algorithm>

#include "PresetTestSupport.h"
#include "vexo/presets/PresetArchive.h"

namespace {

using namespace vexo::presets;
using namespace preset_test;

TEST(MemoryZipStream, SeekSetsClampsAndRefusesUnknownOrigins) {
    std::vector<unsigned char> data(100);
    MemoryZipStream s{data.data(), 100, 0};
    zlib_filefunc_def io = memoryZipFunctions(&s);
    voidpf stream = io.zopen_file(io.opaque, "ignored", 0);
    // The stream handle is the caller's own object and the file name plays no part, so the test
    // can watch `s.pos` directly while it goes through the callbacks.
    ASSERT_EQ(stream, &s);

    // The steps run in order and each starts where the last one ended: 10, then 10 + 5 = 15, then
    // 100 - 10 = 90, then 90 - 20 = 70. Targets outside 0 to 100 are clamped and still succeed, so
    // 500 gives 100 and -5 gives 0. The unknown origin 3 returns -1 and leaves the position at 90.
    const struct {
        uLong offset;
        int origin;
        long result;
        int32_t pos;
    } steps[] = {
        {10, ZLIB_FILEFUNC_SEEK_SET, 0, 10},
        {5, ZLIB_FILEFUNC_SEEK_CUR, 0, 15},
        {static_cast<uLong>(-10), ZLIB_FILEFUNC_SEEK_END, 0, 90},
        {static_cast<uLong>(-20), ZLIB_FILEFUNC_SEEK_CUR, 0, 70},
        {500, ZLIB_FILEFUNC_SEEK_SET, 0, 100},
        {static_cast<uLong>(-5), ZLIB_FILEFUNC_SEEK_SET, 0, 0},
        {10, ZLIB_FILEFUNC_SEEK_END, 0, 100},
        {0xFFFFFFF6u, ZLIB_FILEFUNC_SEEK_END, 0, 90},  // the offset counts as a signed 32-bit value
        {0, 3, -1, 90},
    };
    for (const auto& st : steps) {
        EXPECT_EQ(io.zseek_file(io.opaque, stream, st.offset, st.origin), st.result) << st.origin;
        EXPECT_EQ(s.pos, st.pos);
        EXPECT_EQ(io.ztell_file(io.opaque, stream), st.pos);
    }

    unsigned char buffer[32];
    // From position 90 only 10 of the 32 bytes asked for are left; the next read is at the end and
    // returns 0. Writing also reports 0 bytes, as the stream is read-only.
    EXPECT_EQ(io.zread_file(io.opaque, stream, buffer, sizeof(buffer)), 10u);
    EXPECT_EQ(io.zread_file(io.opaque, stream, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(io.zwrite_file(io.opaque, stream, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(io.zerror_file(io.opaque, stream), 0);
    EXPECT_EQ(io.zclose_file(io.opaque, nullptr), -1);
    EXPECT_EQ(io.zclose_file(io.opaque, stream), 0);
}

TEST(PresetArchive, ListsEveryEntrySortedAndReadsThemExactly) {
    const std::string big(200000, 'x');
    for (bool deflate : {true, false}) {
        const auto zip =
            makeZip({{"b", "bee"}, {"Sub/", ""}, {"Sub/c", big}, {"a", "ay"}, {"B", "upper"}}, deflate);
        PresetArchive archive(zip.data(), static_cast<int64_t>(zip.size()));
        ASSERT_TRUE(archive.isOpen());
        // The order is by byte value, so capitals come before small letters, and the folder entry
        // "Sub/" is listed like a file, ahead of the longer "Sub/c".
        EXPECT_EQ(archive.names(), (PresetNames{"B", "Sub/", "Sub/c", "a", "b"}));
        EXPECT_EQ(text(archive.read("b")), "bee");
        EXPECT_EQ(text(archive.read("B")), "upper");
        EXPECT_EQ(text(archive.read("Sub/c")), big);
        EXPECT_TRUE(archive.read("A").empty()) << "names are case-sensitive";
        EXPECT_TRUE(archive.read("missing").empty());
        EXPECT_TRUE(archive.read("").empty());
    }
}

TEST(PresetArchive, LongNamesAreCutTo255Bytes) {
    const std::string name(300, 'n');
    const auto zip = makeZip({{name, "long"}});
    PresetArchive archive(zip.data(), static_cast<int64_t>(zip.size()));
    EXPECT_EQ(archive.names(), PresetNames{name.substr(0, 255)});
    // The archive knows the entry by its first 255 bytes only, so asking for the full 300-byte
    // name finds nothing.
    EXPECT_TRUE(archive.read(name).empty());
}

TEST(PresetArchive, DamagedArchivesGiveNothingRatherThanWrongBytes) {
    const std::string content(1000, 'c');
    // Stored without compression, so the content appears byte for byte in the zip and can be found
    // and changed below.
    const auto good = makeZip({{"p", content}}, false);
    ASSERT_EQ(text(PresetArchive(good.data(), static_cast<int64_t>(good.size())).read("p")), content);

    // It begins with the signature of a zip entry but has no central directory, so a check of the
    // first bytes alone would accept it.
    const std::string garbage = "PK\x03\x04 this is not an archive at all";
    EXPECT_FALSE(PresetArchive(garbage.data(), static_cast<int64_t>(garbage.size())).isOpen());
    EXPECT_FALSE(PresetArchive(nullptr, 100).isOpen());
    EXPECT_FALSE(PresetArchive(good.data(), 0).isOpen());
    EXPECT_FALSE(PresetArchive(good.data(), -1).isOpen());

    // A changed content byte fails the CRC check.
    auto corrupt = good;
    // Sixteen equal bytes are enough to find where the content starts; offset 500 then falls in
    // the middle of its 1000 bytes and leaves the headers intact.
    const auto at = std::search(corrupt.begin(), corrupt.end(), content.begin(), content.begin() + 16);
    ASSERT_NE(at, corrupt.end());
    at[500] = 'X';
    PresetArchive damaged(corrupt.data(), static_cast<int64_t>(corrupt.size()));
    // The directory is undamaged, so the archive opens and lists its entry; the damage shows only
    // when the entry is read, and then no partial content is returned.
    ASSERT_TRUE(damaged.isOpen());
    EXPECT_EQ(damaged.names(), PresetNames{"p"});
    EXPECT_TRUE(damaged.read("p").empty());

    // Cut short, the central directory is gone.
    EXPECT_FALSE(PresetArchive(good.data(), static_cast<int64_t>(good.size() / 2)).isOpen());
}

}  // namespace
