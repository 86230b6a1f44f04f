// Compiled-script format: corpus round trips, layout, flags, embedded files, cut and failing
// streams, and damaged or hostile streams that must be refused before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <unistd.h>

#include "StreamSupport.h"

// Engine internals, only to observe loaded prototypes and count live objects.
#include "sqpcheader.h"
#include "sqclosure.h"
#include "sqfuncproto.h"
#include "sqobject.h"
#include "sqstate.h"
#include "sqstring.h"
#include "sqtable.h"
#include "sqvm.h"

using namespace streamtest;
namespace fs = std::filesystem;

namespace {

// Tests compare this text whole with LastError(), so its spelling has to match the library's
// message letter for letter.
const std::string kTruncated =
    "io error, read function failure, the origin stream could be corrupted/trucated";

// A fresh folder per process, so parallel runs of several builds never share files.
fs::path scratch_dir(const std::string& what) {
    // The process id keeps processes apart, but two calls with the same `what` in one process give
    // the same folder. create_directories accepts a folder that already exists, so a second call
    // succeeds and sees the old contents.
    fs::path p = fs::temp_directory_path() / ("vexo_" + what + "_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

// Called while the test suite is being registered, before a test body runs. Directory order is
// unspecified, so the sort gives the parameterized tests a stable order.
std::vector<fs::path> corpus_scripts() {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(VEXO_CORPUS_DIR))
        if (e.path().extension() == ".nut") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Live collectable objects of a VM, and the references held on names that streams carry: a
// prototype or object kept alive by a failed read would show in one or the other.
std::vector<size_t> live_objects(HSQUIRRELVM v) {
    // The first entry of the result is the length of the VM's chain of collectable objects; the
    // reference counts of the names follow in fixed order, so two snapshots can be compared with
    // ==.
    size_t n = 0;
    for (SQCollectable* c = _ss(v)->_gc_chain; c; c = c->_next) n++;
    std::vector<size_t> out{n};
    for (const char* name : {"main", "rich.nut", "built.nut", "text", "add", "get", "gen", "child"}) {
        // Strings are interned, so Create returns the object that loaded prototypes share. The
        // local `s` adds one reference to the reading, but it does so in each snapshot and cancels
        // out in a comparison.
        SQObjectPtr s(SQString::Create(_ss(v), name));
        out.push_back(_string(s)->_uiRef);
    }
    return out;
}

// Expects a script closure on top of the stack and does not check the type. The pointer is
// borrowed: it takes no reference and stays valid only while the closure keeps the prototype
// alive.
SQFunctionProto* top_proto(HSQUIRRELVM v) {
    HSQOBJECT o;
    sq_getstackobj(v, -1, &o);
    return _funcproto(_closure(o)->_function);
}

// Compiles in a VM of its own that is closed on return, so the bytes are all that survives. The
// error text must therefore be fetched before returning. After a compile error `out` is untouched;
// after a write error it may hold the first part of a stream.
bool compile_to_stream(const std::string& src, const std::string& name, Bytes& out,
                       std::string* err = nullptr) {
    Vm vm;
    if (!vm.Compile(src, name)) {
        if (err) *err = vm.LastError();
        return false;
    }
    bool ok = write_closure(vm.v, out);
    if (!ok && err) *err = vm.LastError();
    return ok;
}

// The scripts run from a scratch folder because some of them create files.
class CorpusRoundTrip : public ::testing::TestWithParam<fs::path> {};

TEST_P(CorpusRoundTrip, LoadedStreamRunsLikeSourceAndRewritesIdentically) {
    const fs::path script = GetParam();
    const std::string name = script.filename().string();
    const std::string src = read_file(script.string());
    fs::path work = scratch_dir("rt_" + script.stem().string());
    fs::create_directories(work);
    fs::path old = fs::current_path();
    // Scripts use relative paths, so the working directory moves to the scratch folder for both
    // runs and goes back before the folder is deleted.
    fs::current_path(work);

    std::string direct;
    Bytes stream;
    {
        // The block closes this VM before the second one opens, so the loaded run cannot lean on
        // objects or globals that the direct run left behind.
        Vm vm;
        if (!vm.Compile(src, name)) {
            fs::current_path(old);
            GTEST_SKIP() << "does not compile (compile-error fixture)";
        }
        // The stream must be written before RunTop(), which pops the closure it has called.
        ASSERT_TRUE(write_closure(vm.v, stream)) << vm.LastError();
        vm.RunTop();
        direct = vm.out;
    }
    std::string loaded;
    Bytes again;
    {
        Vm vm;
        ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, stream))) << vm.LastError();
        // Writes the closure again from its loaded form, before it runs; a field that reading
        // dropped or changed would show as a difference from `stream`.
        ASSERT_TRUE(write_closure(vm.v, again)) << vm.LastError();
        vm.RunTop();
        loaded = vm.out;
    }
    fs::current_path(old);
    fs::remove_all(work);
    // RunTop() appends error messages to the output, so a script that ends in an error must end in
    // the same one after loading.
    EXPECT_EQ(direct, loaded);
    EXPECT_TRUE(stream == again) << "rewritten stream differs";

    WProto top;
    Walker w(stream);
    // The walker succeeds only if the prototype ends exactly at the last byte, so unread trailing
    // data fails here as well.
    EXPECT_TRUE(w.stream(top)) << "walker stopped at " << w.pos << " of " << stream.size();
    EXPECT_EQ(top.name.type, T_STRING);
    EXPECT_EQ(top.name.bytes, "main");
    EXPECT_EQ(top.source.type, T_STRING);
    EXPECT_EQ(top.source.bytes, name);
}

// The file stem becomes the test name. GoogleTest wants such names to be unique and made of
// letters, digits and underscores, which limits how corpus files can be named.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(corpus_scripts()),
                         [](const auto& info) { return info.param.stem().string(); });

// Looks at direct children only and returns the first match, or null. The pointer leads into `p`
// and lives no longer than it.
const WProto* find_child(const WProto& p, const std::string& name) {
    for (const WProto& c : p.children)
        if (c.name.bytes == name) return &c;
    return nullptr;
}

TEST(StreamLayout, WriterSetsTheFlagsWord) {
    Bytes s;
    ASSERT_TRUE(
        compile_to_stream("function plain(a) { return a; }\n"
                          "function va(...) { return vargc; }\n"
                          "function gen() { yield 1; }\n"
                          "function both(...) { yield vargc; }\n",
                          "flags.nut", s));
    WProto top;
    Walker w(s);
    ASSERT_TRUE(w.stream(top));
    // Bit 0 stands for varargs and bit 1 for a generator, so a function with both gets 1 + 2 = 3.
    const std::pair<const char*, uint32_t> expect[] = {{"plain", 0}, {"va", 1}, {"gen", 2}, {"both", 3}};
    for (auto& [name, flags] : expect) {
        const WProto* c = find_child(top, name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->flags, flags) << name;
    }
}

TEST(StreamLayout, ReaderTakesBitZeroAsVarargsAndBitOneAsGeneratorIgnoringTheRest) {
    Bytes s;
    ASSERT_TRUE(compile_to_stream("return 1;", "f.nut", s));
    WProto top;
    Walker w(s);
    ASSERT_TRUE(w.stream(top));
    // Only the two low bits should matter. 0xFFFFFFFC has both clear and must load as a plain
    // function; 0x7FFFFFFE ends in binary 10, so it is a generator without varargs.
    struct Case {
        uint32_t word;
        bool varparams, generator;
    } cases[] = {{0, false, false},        {1, true, false},           {2, false, true},
                 {3, true, true},          {0xFFFFFFFC, false, false}, {0x80000001, true, false},
                 {0x7FFFFFFE, false, true}};
    for (const Case& c : cases) {
        Bytes patched = s;
        // Overwrites the flags of the outermost prototype in little-endian order: 0x80000001
        // becomes the bytes 01 00 00 80. The length stays the same, so nothing else in the stream
        // moves.
        for (int i = 0; i < 4; i++) patched[top.flags_offset + i] = (uint8_t)(c.word >> (8 * i));
        Vm vm(false);
        ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, patched))) << vm.LastError();
        SQFunctionProto* f = top_proto(vm.v);
        EXPECT_EQ(f->_varparams, c.varparams) << std::hex << c.word;
        EXPECT_EQ(f->_bgenerator, c.generator) << std::hex << c.word;
    }
}

// GoogleTest builds a new fixture for each test, so the folder is created and removed around every
// one of them.
class EmbedFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = scratch_dir("embed");
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string make(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the path is handed to a script.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};

TEST_F(EmbedFiles, PayloadTravelsAsUserdataLiteral) {
    // The explicit length makes the size independent of a terminator, and 0xFF checks that
    // payloads are not treated as text. The loop adds the empty payload as the smallest case.
    const std::string three("\x01\xFF\x7A", 3);
    for (const std::string& payload : {three, std::string()}) {
        std::string path = make(payload.empty() ? "empty.bin" : "three.bin", payload);
        Bytes s;
        std::string err;
        ASSERT_TRUE(compile_to_stream("return embed \"" + path + "\";", "embed.nut", s, &err)) << err;
        WProto top;
        Walker w(s);
        ASSERT_TRUE(w.stream(top));
        auto it = std::find_if(top.literals.begin(), top.literals.end(),
                               [](const WObj& o) { return o.type == T_USERDATA; });
        ASSERT_NE(it, top.literals.end());
        EXPECT_EQ(it->bytes, payload);
        // The raw bytes: type word 0x0A000080, the size, the payload.
        Bytes expect = {0x80, 0x00, 0x00, 0x0A, (uint8_t)payload.size(), 0, 0, 0};
        // Only the low byte of the size is filled in above, which is enough for payloads under 256
        // bytes. For the three-byte file the searched sequence is 80 00 00 0A 03 00 00 00 01 FF
        // 7A.
        expect.insert(expect.end(), payload.begin(), payload.end());
        EXPECT_NE(std::search(s.begin(), s.end(), expect.begin(), expect.end()), s.end());

        Vm vm;
        ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, s))) << vm.LastError();
        sq_pushroottable(vm.v);
        ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm.v, 1, SQTrue, SQTrue))) << vm.LastError();
        ASSERT_EQ(sq_gettype(vm.v, -1), OT_USERDATA);
        // `tag` starts as a non-null value so that the null check below proves sq_getuserdata
        // wrote it, and that a loaded payload carries no type tag.
        SQUserPointer p = nullptr, tag = (SQUserPointer)1;
        ASSERT_TRUE(SQ_SUCCEEDED(sq_getuserdata(vm.v, -1, &p, &tag)));
        EXPECT_EQ(tag, nullptr);
        ASSERT_EQ(sq_getsize(vm.v, -1), (SQInteger)payload.size());
        EXPECT_EQ(std::string((const char*)p, payload.size()), payload);
    }
}

TEST_F(EmbedFiles, LargePayloadSurvivesPieceWiseReading) {
    // The 17 extra bytes make the size 3145745, which is no multiple of a power-of-two block, so
    // reading in such blocks has to handle a short last piece.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The product repeats every 256 bytes, while the shifted term grows by one every 4096.
    // Neighbouring 4096-byte blocks therefore differ, and a block that was repeated or swapped
    // with its neighbour fails the memcmp.
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 131 + (i >> 12));
    std::string path = make("big.bin", big);
    Bytes s;
    ASSERT_TRUE(compile_to_stream("return embed \"" + path + "\";", "big.nut", s));
    Vm vm(false);
    ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, s))) << vm.LastError();
    sq_pushroottable(vm.v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm.v, 1, SQTrue, SQTrue)));
    SQUserPointer p = nullptr, tag = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getuserdata(vm.v, -1, &p, &tag)));
    ASSERT_EQ(sq_getsize(vm.v, -1), (SQInteger)big.size());
    EXPECT_EQ(memcmp(p, big.data(), big.size()), 0);
}

// Userdata compares by identity. Two embed expressions for one file give two literals, so `a == b`
// is false; calling `one` twice returns the same literal of the same prototype, so that comparison
// is true.
TEST_F(EmbedFiles, EachEmbedIsItsOwnObjectAfterLoading) {
    std::string path = make("same.bin", "abc");
    Bytes s;
    ASSERT_TRUE(compile_to_stream("function one() { return embed \"" + path +
                                      "\"; }\n"
                                      "var a = embed \"" +
                                      path + "\";\nvar b = embed \"" + path +
                                      "\";\n"
                                      "print((a == b) + \" \" + (one() == one()) + \"\\n\");",
                                  "same.nut", s));
    Vm vm;
    ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, s)));
    vm.RunTop();
    EXPECT_EQ(vm.out, "false true\n");
}

// A stream with strings, userdata, nested functions, outer values, defaults and classes.
Bytes rich_stream() {
    // The payload begins with a zero byte, so it needs the explicit length; as a plain C string it
    // would be empty.
    fs::path p = scratch_dir("rich") / "data.bin";
    std::ofstream(p, std::ios::binary) << std::string("\x00\x01\x02", 3);
    const std::string src = "var data = embed \"" + p.string() +
                            "\";\n"
                            "var k = 3, f = 1.5, s = \"text\";\n"
                            "function add(a, b = 2) : (k) { return a + b + k; }\n"
                            "class C { x = 1; function get() { return x * 2.5; } }\n"
                            "function gen(...) { for (var i = 0; i < vargc; i++) yield vargv[i]; }\n"
                            "try { throw \"e\"; } catch (e) { print(e); }\n"
                            "print(add(1) + s + C().get() + \"\\n\");\n";
    Bytes s;
    // ASSERT macros return without a value and cannot be used in a function that returns Bytes, so
    // a failure is recorded here and the caller goes on with what was written.
    EXPECT_TRUE(compile_to_stream(src, "rich.nut", s));
    // The file can go at once, because its contents were copied into the stream when the script
    // was compiled.
    fs::remove_all(p.parent_path());
    return s;
}

// Tries each proper prefix of the stream in one VM, so that whatever a failed read left behind
// would add up and show in the stack height or the object snapshot.
TEST(DamagedStreams, CutAtEveryOffsetFailsCleanly) {
    const Bytes s = rich_stream();
    ASSERT_GT(s.size(), 100u);
    Vm vm(false);
    // A value below the reads gives the stack a known height that is not empty; a failed read must
    // neither push onto it nor pop from it.
    sq_pushinteger(vm.v, 42);
    const SQInteger top = sq_gettop(vm.v);
    const auto before = live_objects(vm.v);
    for (size_t k = 0; k < s.size(); k++) {
        ASSERT_TRUE(SQ_FAILED(read_closure(vm.v, s, k))) << "cut at " << k;
        // The first two bytes are the tag, and a cut inside it gives the plain message. From
        // offset 2 on the tag is complete and the failure comes from reading the prototype.
        EXPECT_EQ(vm.LastError(), k < 2 ? "io error" : kTruncated) << "cut at " << k;
        ASSERT_EQ(sq_gettop(vm.v), top) << "cut at " << k;
        // Clears the last error first, so that the snapshot is compared without anything the error
        // state holds.
        sq_reseterror(vm.v);
        ASSERT_EQ(live_objects(vm.v), before) << "cut at " << k;
    }
    // The same VM must still load the whole stream after all the failures, leaving exactly one new
    // value on the stack.
    ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, s)));
    EXPECT_EQ(sq_gettop(vm.v), top + 1);
}

// `limit` is the total number of bytes accepted over all calls, not per call.
struct FailingWriter {
    Bytes got;
    size_t limit;
};

// Takes what still fits and returns that count; a count below `n` is how the callback reports
// failure. With a limit of 5 and 4 bytes stored, a write of 4 stores one byte and returns 1. `got`
// never grows past `limit`, so the subtraction cannot wrap.
SQInteger failing_write(SQUserPointer up, SQUserPointer p, SQInteger n) {
    FailingWriter* w = (FailingWriter*)up;
    size_t room = w->limit - w->got.size();
    size_t take = (size_t)n < room ? (size_t)n : room;
    w->got.insert(w->got.end(), (uint8_t*)p, (uint8_t*)p + take);
    return (SQInteger)take;
}

TEST(DamagedStreams, WriterFailingAtEveryByte) {
    const Bytes s = rich_stream();
    Vm vm(false);
    // The closure comes from the stream itself, so writing it back must reproduce `s`, and each
    // interrupted write must be a prefix of it.
    ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, s)));
    const SQInteger top = sq_gettop(vm.v);
    for (size_t k = 0; k < s.size(); k++) {
        FailingWriter w{{}, k};
        ASSERT_TRUE(SQ_FAILED(sq_writeclosure(vm.v, failing_write, &w))) << "fail at " << k;
        EXPECT_EQ(vm.LastError(), k < 2 ? "io error" : "io error (write function failure)") << k;
        // Has to hold before the comparison below, which reads as many bytes of `s` as were
        // written.
        ASSERT_LE(w.got.size(), k);
        EXPECT_TRUE(std::equal(w.got.begin(), w.got.end(), s.begin())) << "fail at " << k;
        ASSERT_EQ(sq_gettop(vm.v), top);
    }
    // A limit of exactly the stream's size must succeed, which shows that no further byte is
    // written after the end.
    FailingWriter all{{}, s.size()};
    EXPECT_TRUE(SQ_SUCCEEDED(sq_writeclosure(vm.v, failing_write, &all)));
    EXPECT_TRUE(all.got == s);
}

TEST(DamagedStreams, WriterRefusesWhatCannotTravel) {
    Vm vm(false);
    sq_newtable(vm.v);
    Bytes out;
    EXPECT_FALSE(write_closure(vm.v, out));
    EXPECT_EQ(vm.LastError(), "wrong argument type, expected 'function' got 'table'");
    sq_pop(vm.v, 1);
    ASSERT_TRUE(vm.Compile("return \"x\";", "t.nut"));
    SQFunctionProto* f = top_proto(vm.v);
    ASSERT_GE(f->_nliterals, 1);
    // Scripts cannot produce a table literal, so one is planted in the compiled prototype to reach
    // the refusal inside the literal list. The assertion above makes sure that slot 0 exists.
    f->_literals[0] = SQTable::Create(_ss(vm.v), 0);
    EXPECT_FALSE(write_closure(vm.v, out));
    EXPECT_EQ(vm.LastError(), "cannot serialize a table");
}

// ---------------------------------------------------------------------------------------------
// Hand-made streams.

// main: stack of 4, literal 0 is the integer 7, one nested function; X then `return STK[0]`.
BProto with_instruction(const WInstr& x) {
    // The child is valid by itself: its frame of 2 holds `this` in slot 0 and the value 5 in slot
    // 1, which it returns. It gives CLOSURE exactly one valid index, 0.
    BProto child;
    child.name = s_obj("child");
    child.instructions = {ins(LOADINT, 1, 5), ins(RETURN, 1, 1)};
    child.stacksize = 2;
    BProto p;
    p.literals = {i_obj(7)};
    p.children = {child};
    // The tested instruction sits at index 0 and RETURN at index 1, so the program has just two
    // valid positions.
    p.instructions = {x, ins(RETURN, 1, 0)};
    return p;
}

// A case marked valid is also executed after loading; the others must be refused by the loader.
struct InstrCase {
    const char* what;
    WInstr x;
    bool valid;
};

TEST(HostileStreams, InstructionOperandsAreCheckedOnLoad) {
    // Cases sit on both sides of a limit. Jumps count from the next instruction: from index 0,
    // offset 0 reaches RETURN, 1 lands on index 2 past the end, and -2 lands on -1. CALL with base
    // 2 and 2 arguments uses slots 2 and 3 of the 4-slot frame; a third would need slot 4.
    // LOADNULLS from slot 2 follows the same arithmetic. COMPARITH packs two slots into one
    // operand, here 9 in the upper half and 1 in the lower.
    const InstrCase cases[] = {
        {"load literal", ins(LOAD, 0, 0), true},
        {"load literal past table", ins(LOAD, 0, 1), false},
        {"load negative literal", ins(LOAD, 0, -1), false},
        {"load into slot past frame", ins(LOAD, 4, 0), false},
        {"dload second literal past table", ins(DLOAD, 0, 0, 1, 1), false},
        {"loadint last slot", ins(LOADINT, 3, 9), true},
        {"getk literal past table", ins(GETK, 0, 5, 1), false},
        {"move from past frame", ins(MOVE, 0, 200), false},
        {"call inside frame", ins(CALL, 0, 1, 2, 2), true},
        {"call arguments past frame", ins(CALL, 0, 1, 2, 3), false},
        {"call without this", ins(CALL, 0, 1, 2, 0), false},
        {"arith unknown operator", ins(ARITH, 0, 1, 2, '^'), false},
        {"jump to return", ins(JMP, 0, 0), true},
        {"jump past end", ins(JMP, 0, 1), false},
        {"jump before start", ins(JMP, 0, -2), false},
        {"conditional jump far", ins(JZ, 0, 0x7FFFFFFF), false},
        {"outer value that main lacks", ins(LOADFREEVAR, 0, 0), false},
        {"closure of nested function", ins(CLOSURE, 0, 0), true},
        {"closure of missing function", ins(CLOSURE, 0, 1), false},
        {"table hint bounded", ins(NEWTABLE, 0, 2), true},
        {"table hint huge", ins(NEWTABLE, 0, 0x7FFFFFFF), false},
        {"array hint huge", ins(NEWARRAY, 0, 0x40000000), false},
        {"array hint negative", ins(NEWARRAY, 0, -1), false},
        {"loadnulls to frame end", ins(LOADNULLS, 2, 2), true},
        {"loadnulls past frame end", ins(LOADNULLS, 2, 3), false},
        {"compound field object past frame", ins(COMPARITH, 0, (9 << 16) | 1, 2, '+'), false},
        {"foreach without room for its step", ins(FOREACH, 0, 0, 1), false},
        {"trap handler past end", ins(PUSHTRAP, 0, 5), false},
        {"pop more traps than pushed", ins(POPTRAP, 3), true},
        {"class without base", ins(CLASS, 0, -1, 0xFF), true},
        {"class base past frame", ins(CLASS, 0, 7, 0xFF), false},
        {"newslota unknown flag", ins(NEWSLOTA, 4, 0, 1, 2), false},
        {"newslota attributes before slot 0", ins(NEWSLOTA, 1, 0, 0, 2), false},
        {"opcode past the set", ins(0x3D), false},
        {"opcode 255", ins(0xFF), false},
    };
    for (const InstrCase& c : cases) {
        // The libraries and error handlers are loaded because valid cases run, and they may end in
        // a script error.
        Vm vm;
        // The snapshot is taken after the libraries are registered, so their objects count as part
        // of the starting state.
        const auto before = live_objects(vm.v);
        const SQInteger top = sq_gettop(vm.v);
        SQRESULT r = read_closure(vm.v, Builder::stream(with_instruction(c.x)));
        if (!c.valid) {
            EXPECT_TRUE(SQ_FAILED(r)) << c.what;
            EXPECT_EQ(vm.LastError(), kCorrupt) << c.what;
            EXPECT_EQ(sq_gettop(vm.v), top) << c.what;
            sq_reseterror(vm.v);
            EXPECT_EQ(live_objects(vm.v), before) << c.what;
            continue;
        }
        ASSERT_TRUE(SQ_SUCCEEDED(r)) << c.what << ": " << vm.LastError();
        vm.RunTop();  // whatever it does, it stays inside its frame and tables
    }
}

// Covers an empty instruction list and one whose last instruction is not RETURN; in both,
// execution would run past the end of the list.
TEST(HostileStreams, EveryFunctionMustEndInReturn) {
    BProto none;
    BProto falls_off;
    falls_off.instructions = {ins(LOADINT, 0, 1)};
    for (const BProto& p : {none, falls_off}) {
        Vm vm(false);
        EXPECT_TRUE(SQ_FAILED(read_closure(vm.v, Builder::stream(p))));
        EXPECT_EQ(vm.LastError(), kCorrupt);
    }
}

// `damage` changes a fresh copy of a prototype that loads, so that a refusal can be traced to that
// one change.
struct ProtoCase {
    const char* what;
    std::function<void(BProto&)> damage;
    std::string error;  // empty: the stream is valid
};

TEST(HostileStreams, PrototypeFieldsAreCheckedOnLoad) {
    // The untouched case proves that the base prototype loads. The limits come from its frame of 4
    // slots and its single parameter `this`: slot 3 is the last valid one and 4 the first invalid.
    const ProtoCase cases[] = {
        {"untouched", [](BProto&) {}, ""},
        {"frame smaller than parameters", [](BProto& p) { p.stacksize = 0; }, kCorrupt},
        {"frame beyond 8-bit slots", [](BProto& p) { p.stacksize = 300; }, kCorrupt},
        {"no this parameter", [](BProto& p) { p.params.clear(); }, kCorrupt},
        {"parameter name not a string", [](BProto& p) { p.params[0] = i_obj(1); }, kCorrupt},
        {"source name an integer", [](BProto& p) { p.source = i_obj(3); }, kCorrupt},
        {"null names",
         [](BProto& p) {
             p.source = null_obj();
             p.name = null_obj();
         },
         ""},
        {"main with outer value",
         [](BProto& p) {
             // The outermost function has no enclosing function to take an outer value from, so
             // even a well-formed entry is refused.
             p.outers.push_back({1, s_obj("x"), "x"});
         },
         kCorrupt},
        {"main with default parameter",
         [](BProto& p) {
             // Default values are named by slots of the enclosing frame, which the outermost
             // function does not have. The parameter is added as well, so that the number of
             // defaults is not the reason for the refusal.
             p.params.push_back(s_obj("a"));
             p.defaults = {0};
         },
         kCorrupt},
        {"child outer local inside parent frame",
         [](BProto& p) {
             // Kind 0 names a slot of the enclosing frame by integer; 3 is the last slot of main.
             p.children[0].outers.push_back({0, i_obj(3), "v"});
         },
         ""},
        {"child outer local past parent frame",
         [](BProto& p) {
             p.children[0].outers.push_back({0, i_obj(4), "v"});
         },
         kCorrupt},
        {"child outer of missing parent outer",
         [](BProto& p) {
             // Kind 2 refers to an outer value of the enclosing function; main has none, so index
             // 0 is already out of range.
             p.children[0].outers.push_back({2, i_obj(0), "v"});
         },
         kCorrupt},
        {"child outer of unknown kind",
         [](BProto& p) {
             p.children[0].outers.push_back({3, i_obj(0), "v"});
         },
         kCorrupt},
        {"child symbol outer named by integer",
         [](BProto& p) {
             // Kind 1 looks a symbol up by name, so its source has to be a string.
             p.children[0].outers.push_back({1, i_obj(0), "v"});
         },
         kCorrupt},
        {"child default from parent frame",
         [](BProto& p) {
             // The extra parameter is needed because `this` cannot take a default: with one
             // parameter, even one default is refused in a later case.
             p.children[0].params.push_back(s_obj("a"));
             p.children[0].defaults = {3};
         },
         ""},
        {"child default past parent frame",
         [](BProto& p) {
             p.children[0].params.push_back(s_obj("a"));
             p.children[0].defaults = {9};
         },
         kCorrupt},
        {"more defaults than parameters", [](BProto& p) { p.children[0].defaults = {0}; }, kCorrupt},
        {"local info slot past frame",
         [](BProto& p) {
             p.locals.push_back({s_obj("l"), 4, 0, 1});
         },
         kCorrupt},
        {"local info without name",
         [](BProto& p) {
             p.locals.push_back({null_obj(), 0, 0, 1});
         },
         kCorrupt},
        {"literal of raw integer bit",
         [](BProto& p) {
             // This is the low part of T_INTEGER (0x05000002) without its upper bits. The builder
             // writes no value after a type word it does not know, so the loader has to stop at
             // the type word.
             p.literals.push_back(WObj{2, 0, {}});
         },
         "cannot serialize a integer"},
        {"literal of table type",
         [](BProto& p) {
             p.literals.push_back(WObj{0x0A000020, 0, {}});
         },
         "cannot serialize a table"},
        {"literal of no type",
         [](BProto& p) {
             p.literals.push_back(WObj{3, 0, {}});
         },
         "cannot serialize a unknown"},
        {"count beyond script integers", [](BProto& p) { p.count_override[0] = 0x80000000u; }, kCorrupt},
    };
    for (const ProtoCase& c : cases) {
        BProto p = with_instruction(ins(LOADINT, 0, 1));
        c.damage(p);
        Vm vm(false);
        const auto before = live_objects(vm.v);
        SQRESULT r = read_closure(vm.v, Builder::stream(p));
        // A loaded closure stays on the stack and adds live objects, so the snapshot is compared
        // only for refused streams.
        if (c.error.empty()) {
            EXPECT_TRUE(SQ_SUCCEEDED(r)) << c.what << ": " << vm.LastError();
            continue;
        }
        EXPECT_TRUE(SQ_FAILED(r)) << c.what;
        EXPECT_EQ(vm.LastError(), c.error) << c.what;
        sq_reseterror(vm.v);
        EXPECT_EQ(live_objects(vm.v), before) << c.what;
    }
}

TEST(HostileStreams, CountsBeyondTheInputEndAsTruncated) {
    // Each stream announces 0x7FFFFFFF entries of one table and ends after a few of them.
    for (int which : {0, 4, 5, 6}) {
        Builder b;
        b.b = {0xFA, 0xFA};
        b.obj(s_obj("built.nut"));
        b.obj(s_obj("main"));
        // Position 1 is the parameter count, set to 1 for the `this` that follows; the rest stay
        // at zero, so that the reader reaches the oversized table directly.
        for (int i = 0; i < 8; i++) b.u32(i == which ? 0x7FFFFFFFu : (i == 1 ? 1u : 0u));
        if (which == 0) {
            for (int i = 0; i < 5; i++) b.obj(null_obj());
        } else {
            b.obj(s_obj("this"));
            // The 40 bytes form 5 whole line entries, 10 defaults or 5 instructions, so the input
            // ends between entries and not within one.
            for (int i = 0; i < 40; i++) b.b.push_back(0x13);
        }
        Vm vm(false);
        const auto before = live_objects(vm.v);
        MemReader r{b.b.data(), b.b.size()};
        EXPECT_TRUE(SQ_FAILED(sq_readclosure(vm.v, read_from_memory, &r))) << which;
        EXPECT_EQ(vm.LastError(), kTruncated) << which;
        // The limit on reads shows that the loader stops soon after the input ends and does not go
        // through the announced count.
        EXPECT_LE(r.reads, 40u) << which;
        sq_reseterror(vm.v);
        EXPECT_EQ(live_objects(vm.v), before) << which;
    }
}

TEST(HostileStreams, HugeLengthsCostOnlyTheInputThatArrives) {
    for (uint32_t type : {T_STRING, T_USERDATA}) {
        Bytes s = {0xFA, 0xFA};
        Builder b;
        b.u32(type);
        // Announces 2147483647 bytes where the source name belongs, while only 16 follow.
        b.u32(0x7FFFFFFF);
        b.b.insert(b.b.end(), 16, 'x');
        s.insert(s.end(), b.b.begin(), b.b.end());
        Vm vm(false);
        MemReader r{s.data(), s.size()};
        EXPECT_TRUE(SQ_FAILED(sq_readclosure(vm.v, read_from_memory, &r)));
        EXPECT_EQ(vm.LastError(), kTruncated);
        EXPECT_LE(r.reads, 8u);  // refused on the first short piece, not byte by byte
    }
}

TEST(HostileStreams, NestingDepthIsBounded) {
    // Wraps the leaf `depth` times, giving depth + 1 prototypes. Each level is moved into the
    // next, so the growing tree is not copied.
    auto nested = [](int depth) {
        BProto leaf;
        leaf.instructions = {ins(RETURN, 0xFF)};
        leaf.stacksize = 1;
        for (int i = 0; i < depth; i++) {
            BProto outer;
            outer.instructions = {ins(RETURN, 0xFF)};
            outer.stacksize = 1;
            outer.children.push_back(std::move(leaf));
            leaf = std::move(outer);
        }
        return Builder::stream(leaf);
    };
    Vm vm(false);
    // The limit lies somewhere between the two depths; the test does not fix its exact value. A
    // stream that is too deep is reported as corrupt, not as truncated.
    EXPECT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, nested(50)))) << vm.LastError();
    sq_pop(vm.v, 1);
    EXPECT_TRUE(SQ_FAILED(read_closure(vm.v, nested(5000))));
    EXPECT_EQ(vm.LastError(), kCorrupt);
}

TEST(HostileStreams, TagAndShortHead) {
    Vm vm(false);
    // The second tag byte is wrong, so the tag can be read but does not match. The one-byte stream
    // below ends within the tag, which is a read error instead.
    const Bytes wrong = {0xFA, 0xFB, 0, 0};
    EXPECT_TRUE(SQ_FAILED(read_closure(vm.v, wrong)));
    EXPECT_EQ(vm.LastError(), "invalid stream");
    const Bytes one = {0xFA};
    EXPECT_TRUE(SQ_FAILED(read_closure(vm.v, one)));
    EXPECT_EQ(vm.LastError(), "io error");
}

TEST(HostileStreams, ValidHandMadeStreamRuns) {
    BProto p;
    p.literals = {s_obj("answer")};
    // Slot 1 gets 41 and slot 2 gets 1; ARITH stores their sum, 42, in slot 0 over `this`, and
    // RETURN hands back slot 0. The string literal is loaded but not used by an instruction.
    p.instructions = {ins(LOADINT, 1, 41), ins(LOADINT, 2, 1), ins(ARITH, 0, 2, 1, '+'), ins(RETURN, 1, 0)};
    p.lines = {{1, 0}};
    Vm vm(false);
    ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, Builder::stream(p)))) << vm.LastError();
    sq_pushroottable(vm.v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm.v, 1, SQTrue, SQTrue))) << vm.LastError();
    SQInteger n = 0;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(vm.v, -1, &n)));
    EXPECT_EQ(n, 42);
}

}  // namespace
