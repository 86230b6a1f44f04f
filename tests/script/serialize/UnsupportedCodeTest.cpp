// Loaded code that is in range but that the interpreter cannot run safely: register aliasing in
// foreach, yield outside a generator's frame, and traps a frame leaves set when it ends.
#include <gtest/gtest.h>

#include <algorithm>

#include "StreamSupport.h"

using namespace streamtest;

namespace {

// Compiles src and returns its stream with the first foreach's key register moved onto its
// container register: one changed byte, as a bit flip in a stored script gives.
Bytes foreach_key_on_container(const std::string& src) {
    Bytes b;
    {
        Vm vm;
        EXPECT_TRUE(vm.Compile(src, "fe.nut")) << vm.LastError();
        EXPECT_TRUE(write_closure(vm.v, b));
    }
    WProto top;
    EXPECT_TRUE(Walker(b).stream(top));
    auto it = std::find_if(top.instructions.begin(), top.instructions.end(),
                           [](const WInstr& x) { return x.op == FOREACH; });
    if (it == top.instructions.end()) {
        ADD_FAILURE() << "no foreach in " << src;
        return b;
    }
    const uint8_t a1[4] = {(uint8_t)it->a1, (uint8_t)(it->a1 >> 8), (uint8_t)(it->a1 >> 16),
                           (uint8_t)(it->a1 >> 24)};
    const Bytes encoded = {a1[0], a1[1], a1[2], a1[3], FOREACH, it->a0, it->a2, it->a3};
    auto at = std::search(b.begin(), b.end(), encoded.begin(), encoded.end());
    EXPECT_NE(at, b.end());
    if (at != b.end()) at[6] = it->a0;
    return b;
}

// Runs the closure on top and returns its integer result, or -1 when it fails or is no integer.
SQInteger run_for_integer(Vm& vm) {
    sq_pushroottable(vm.v);
    SQInteger n = -1;
    if (SQ_SUCCEEDED(sq_call(vm.v, 1, SQTrue, SQFalse))) sq_getinteger(vm.v, -1, &n);
    return n;
}

TEST(UnsupportedCode, ForeachWhoseStepOverwritesItsContainerIsRefused) {
    // Over an array the step freed the array it was reading; over a generator it resumed a null.
    const struct {
        const char* src;
        SQInteger sum;
    } cases[] = {
        {"var sum = 0; foreach (k, v in [1, 2, 3]) sum += v; return sum;", 6},
        {"function gen() { yield 1; yield 2; } var sum = 0; foreach (k, v in gen()) sum += v; return sum;",
         3},
    };
    for (const auto& [src, sum] : cases) {
        Vm vm(false);
        EXPECT_TRUE(SQ_FAILED(read_closure(vm.v, foreach_key_on_container(src)))) << src;
        EXPECT_EQ(vm.LastError(), kCorrupt) << src;
        Bytes intact;
        {
            Vm writer;
            ASSERT_TRUE(writer.Compile(src, "fe.nut"));
            ASSERT_TRUE(write_closure(writer.v, intact));
        }
        ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, intact))) << vm.LastError();
        EXPECT_EQ(run_for_integer(vm), sum) << src;
    }
}

// main (frame of 7): an empty array in slot 3 is iterated with key, value and iterator at a2.
BProto foreach_loop(uint8_t a2) {
    BProto p;
    p.stacksize = 7;
    p.instructions = {ins(NEWARRAY, 3, 0), ins(FOREACH, 3, 2, a2), ins(POSTFOREACH, 3, 2), ins(JMP, 0, -3),
                      ins(RETURN, 0xFF)};
    return p;
}

TEST(UnsupportedCode, ForeachRegistersMustNotIncludeTheContainer) {
    const struct {
        uint8_t a2;
        bool valid;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}};
    for (const auto& c : cases) {
        Vm vm(false);
        SQRESULT r = read_closure(vm.v, Builder::stream(foreach_loop(c.a2)));
        EXPECT_EQ(SQ_SUCCEEDED(r), c.valid) << "key slot " << (int)c.a2;
        if (!c.valid) {
            EXPECT_EQ(vm.LastError(), kCorrupt);
        }
    }
}

TEST(UnsupportedCode, OnlyAGeneratorMayYield) {
    // A generator that tail-calls such a function used to suspend it in its own place, and a
    // resume then ran code nothing kept alive.
    for (uint32_t flags : {0u, 1u, 2u}) {
        BProto p;
        p.flags = flags;
        p.instructions = {ins(YIELD, 0xFF, 0, 0xFF), ins(RETURN, 0xFF)};
        Vm vm(false);
        EXPECT_EQ(SQ_SUCCEEDED(read_closure(vm.v, Builder::stream(p))), flags == 2u) << "flags " << flags;
    }
}

// main: a trap whose handler returns the exception (5) around a call of `child`, whose result it
// returns otherwise. child sets a trap whose handler would return 77 and leaves it set: by
// returning (main then calls a thrower) or by tail-calling the thrower.
BProto trap_left_set(bool tailcall) {
    BProto thrower;
    thrower.name = s_obj("thrower");
    thrower.stacksize = 2;
    thrower.instructions = {ins(LOADINT, 0, 5), ins(THROW, 0), ins(RETURN, 0xFF)};
    BProto child;
    child.name = s_obj("child");
    child.stacksize = 4;
    if (tailcall) {
        // The frame is reused by the callee, which throws.
        child.children = {thrower};
        child.instructions = {ins(PUSHTRAP, 1, 4),       ins(CLOSURE, 1, 0), ins(LOADROOTTABLE, 2),
                              ins(TAILCALL, 1, 1, 2, 1), ins(RETURN, 0xFF),  ins(LOADINT, 0, 77),
                              ins(RETURN, 1, 0)};
    } else {
        child.instructions = {ins(PUSHTRAP, 1, 1), ins(RETURN, 0xFF), ins(LOADINT, 0, 77), ins(RETURN, 1, 0)};
    }
    BProto p;
    p.stacksize = 4;
    p.children = {child, thrower};
    p.instructions = {ins(PUSHTRAP, 3, 0), ins(CLOSURE, 1, 0), ins(LOADROOTTABLE, 2), ins(CALL, 1, 1, 2, 1)};
    if (!tailcall) {
        // Then something throws in main itself.
        for (const WInstr& x : {ins(CLOSURE, 1, 1), ins(LOADROOTTABLE, 2), ins(CALL, 1, 1, 2, 1)})
            p.instructions.push_back(x);
    }
    p.instructions.push_back(ins(RETURN, 1, 1));
    p.instructions[0].a1 = (int32_t)p.instructions.size() - 1;  // the handler follows
    p.instructions.push_back(ins(RETURN, 1, 3));
    return p;
}

TEST(UnsupportedCode, TrapsEndWithTheirFrame) {
    // A stale trap sent main's exception into child's handler, in child's code on main's frame.
    for (bool tailcall : {false, true}) {
        Vm vm(false);
        ASSERT_TRUE(SQ_SUCCEEDED(read_closure(vm.v, Builder::stream(trap_left_set(tailcall)))))
            << vm.LastError();
        const SQInteger top = sq_gettop(vm.v);
        EXPECT_EQ(run_for_integer(vm), 5) << (tailcall ? "tail call" : "return");
        sq_pop(vm.v, 1);
        EXPECT_EQ(sq_gettop(vm.v), top);
    }
}

}  // namespace
