// A VM with captured print output for the engine's API tests, and a runner of script text.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "ScriptRunner.h"
#include "squirrel.h"
#include "vexo/NativeSignature.h"

namespace enginetest {

inline std::string g_out;

inline void CapturePrint(HSQUIRRELVM, const SQChar* fmt, ...) {
    char buf[4096];
    va_list vl;
    va_start(vl, fmt);
    vsnprintf(buf, sizeof(buf), fmt, vl);
    va_end(vl);
    g_out += buf;
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        g_out.clear();
        v = sq_open(1024);
        sq_setprintfunc(v, CapturePrint);
    }
    void TearDown() override {
        if (v) sq_close(v);
    }
    // Compiles and runs src with the root table as `this`; returns what it printed, followed
    // by "ERR:<message>" when it failed.
    std::string Run(const std::string& src) {
        g_out.clear();
        const SQInteger top = sq_gettop(v);
        std::string error;
        const bool ok = vexo::test::ScriptRunner(v).push(src, &error);
        sq_settop(v, top);
        return ok ? g_out : g_out + "ERR:" + error;
    }
    std::string LastError() {
        sq_getlasterror(v);
        const SQChar* s = "<non-string>";
        sq_getstring(v, -1, &s);
        std::string r = s;
        sq_pop(v, 1);
        return r;
    }
    void Register(const char* name, SQFUNCTION f, SQInteger nparams, const char* mask) {
        vexo::script::registerNative(v, name, f, nparams, mask);
    }
    HSQUIRRELVM v = nullptr;
};

}  // namespace enginetest
