// Script benchmarks: each program is compiled once and its main function run per iteration.
#include <benchmark/benchmark.h>

#include <cstring>

#include "squirrel.h"

namespace {

// Registers every Squirrel program in a table as a Google Benchmark case and times its execution.
// A static initialiser walks the table before main starts and hands the runner a pointer to each
// entry. The runner opens its own VM, compiles the source outside the timed loop, then calls the
// compiled function once per iteration and reads back its integer result.
struct Program {
    const char* name;
    const char* source;
};

// Each source ends by returning an integer that depends on the work done, which the runner reads.
// fib(24), for example, makes 150,049 calls, and method_calls adds 11 + 25 = 36 per pass, giving
// 3,600,000.
const Program kPrograms[] = {
    {"recursive_calls",
     "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\n"
     "return fib(24);"},
    {"loop_arithmetic",
     "var s = 0, f = 0.0\n"
     "for (var i = 0; i < 300000; i++) { s += (i * 3) % 7 - (i >> 2); f += i * 0.5; }\n"
     "return s;"},
    {"method_calls",
     "class Vec { x = 0; y = 0; constructor(a, b) { x = a; y = b; }\n"
     "  function dot(o) { return x * o.x + y * o.y; } function len2() { return dot(this); } }\n"
     "var a = Vec(1, 2), b = Vec(3, 4), s = 0\n"
     "for (var i = 0; i < 100000; i++) s += a.dot(b) + b.len2();\n"
     "return s;"},
    {"table_ops",
     "var t = {}\n"
     "for (var i = 0; i < 20000; i++) t[\"k\" + (i % 500)] := i;\n"
     "var s = 0\n"
     "foreach (k, v in t) s += v;\n"
     "for (var i = 0; i < 50000; i++) s += t[\"k\" + (i % 500)];\n"
     "return s;"},
    {"array_ops",
     "var a = []\n"
     "for (var i = 0; i < 50000; i++) a.append(i ^ 0x5555);\n"
     "a.sort();\n"
     "var s = 0\n"
     "foreach (v in a) s += v;\n"
     "for (var i = 0; i < a.len(); i += 3) a[i] = a[i] + 1;\n"
     "while (a.len() > 0) a.pop();\n"
     "return s;"},
    {"string_building",
     "var s = \"\"\n"
     "for (var i = 0; i < 5000; i++) s += i + \",\";\n"
     "var n = 0\n"
     "for (var i = 0; i < 2000; i++) n += (\"item\" + i).len() + s.slice(i, i + 3).len();\n"
     "return n + s.len();"},
    {"closures",
     "function make(k) { return function(x) : (k) { return x + k; }; }\n"
     "var s = 0\n"
     "for (var i = 0; i < 50000; i++) { var f = make(i); s += f(1); }\n"
     "return s;"},
    {"generators",
     "function range(n) { for (var i = 0; i < n; i++) yield i; }\n"
     "var s = 0\n"
     "for (var r = 0; r < 20; r++) foreach (v in range(5000)) s += v;\n"
     "return s;"},
};

void RunProgram(benchmark::State& state, const Program* p) {
    HSQUIRRELVM v = sq_open(1024);
    std::string src = p->source;
    if (SQ_FAILED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), p->name, SQFalse))) {
        state.SkipWithError("compile failed");
        sq_close(v);
        return;
    }
    for (auto _ : state) {
        sq_push(v, -1);
        // The root table is the one argument, the script's this. sq_call pops it, leaves the
        // closure copy and pushes the result, so popping 2 below restores the stack to the
        // original closure.
        sq_pushroottable(v);
        if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse))) {
            state.SkipWithError("run failed");
            break;
        }
        SQInteger r = 0;
        sq_getinteger(v, -1, &r);
        benchmark::DoNotOptimize(r);
        sq_pop(v, 2);
    }
    sq_close(v);
}

int Register() {
    for (const Program& p : kPrograms)
        benchmark::RegisterBenchmark(p.name, RunProgram, &p)->Unit(benchmark::kMillisecond);
    return 0;
}
// Exists for its initialiser, which fills the registry before BENCHMARK_MAIN looks at it.
int g_registered = Register();

}  // namespace

BENCHMARK_MAIN();
