// Shared fixture of the compiler tests: a VM per test and compile helpers over source text.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "squirrel.h"
#include "DumpFormat.h"
#include "sqfuncproto.h"

// Readable, CTest-safe test-name suffixes for table rows.
inline std::string CaseLabel(const char* text) {
    std::string out;
    for (const char* p = text; *p && out.size() < 40; p++) {
        // isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        unsigned char c = (unsigned char)*p;
        // Labels are not unique: "return )" and "return `" both become return__.
        out += (std::isalnum(c) || c == '_') ? (char)c : '_';
    }
    return out.empty() ? std::string("empty") : out;
}

// Holds the latest callback's data; only calls accumulates.
struct CompileReport {
    std::string message;
    std::string source;
    int line = 0;
    int column = 0;
    int calls = 0;
};

class CompilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vm_ = sq_open(1024);
        ASSERT_NE(vm_, nullptr);
        // The report is static and outlives each test, so old values must be cleared here.
        report() = CompileReport();
        sq_setcompilererrorhandler(vm_, &CompilerTest::OnError);
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp fails, so vm_ may be null.
        if (vm_) sq_close(vm_);
    }

    // Static because the handler is a plain function whose arguments carry no pointer to the
    // fixture.
    static CompileReport& report() {
        static CompileReport r;
        return r;
    }
    static void OnError(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line,
                        SQInteger column) {
        CompileReport& r = report();
        r.message = desc;
        r.source = source;
        r.line = (int)line;
        r.column = (int)column;
        r.calls++;
    }

    // Owns the prototype of one successful compilation.
    struct Proto {
        SQFunctionProto* f = nullptr;
        std::string error;
        Proto() = default;
        Proto(const Proto&) = delete;
        Proto& operator=(const Proto&) = delete;
        // Clearing the source pointer leaves one owner, so the prototype is released once.
        Proto(Proto&& o) noexcept : f(o.f), error(std::move(o.error)) { o.f = nullptr; }
        // Also runs with a null f, after a move or a failed compilation.
        ~Proto() { SqDumpRelease(f); }
        explicit operator bool() const { return f != nullptr; }
    };

    Proto CompileText(const std::string& text, const char* name = "test.nut", bool lineinfo = false) {
        Proto p;
        p.f = SqDumpCompile(vm_, text, name, lineinfo, &p.error);
        return p;
    }

    // The compile error of text, or "" when it compiles.
    std::string ErrorOf(const std::string& text) {
        // The prototype is released on return, leaving just the message.
        Proto p = CompileText(text);
        return p ? std::string() : p.error;
    }

    HSQUIRRELVM vm_ = nullptr;
};
