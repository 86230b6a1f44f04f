// Runs script text as a main chunk in a VM the test owns and reads its result as text: the one
// "compile, run, give the result back" of the script, toolkit and editor tests.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "squirrel.h"

namespace vexo::test {

class ScriptRunner {
public:
    // Text for a result on top of the stack that tostring cannot show (a handle's bytes, say);
    // false leaves the result to tostring.
    using Describe = std::function<bool(HSQUIRRELVM, std::string*)>;

    // `raiseErrors` hands compile and run-time errors to the VM's error handlers as well (they
    // print them where the VM has handlers).
    explicit ScriptRunner(HSQUIRRELVM vm, std::string sourceName = "test", bool raiseErrors = false,
                          Describe describe = {})
        : vm_(vm),
          sourceName_(std::move(sourceName)),
          raise_(raiseErrors ? SQTrue : SQFalse),
          describe_(std::move(describe)) {}

    // Compiles `source` and calls it with the root table as `this`, leaving only its result on top
    // of the stack. False when either step fails, with the engine's message in *error and the stack
    // as it was.
    bool push(const std::string& source, std::string* error = nullptr) const {
        const SQInteger top = sq_gettop(vm_);
        if (SQ_SUCCEEDED(sq_compilebuffer(vm_, source.data(), static_cast<SQInteger>(source.size()),
                                          sourceName_.c_str(), raise_))) {
            sq_pushroottable(vm_);
            if (SQ_SUCCEEDED(sq_call(vm_, 1, SQTrue, raise_))) {
                sq_remove(vm_, -2);  // the closure
                return true;
            }
        }
        if (error != nullptr) *error = lastError();
        sq_settop(vm_, top);
        return false;
    }

    // The result as text: "null", a string as it stands, anything else through the Describe or
    // tostring; "error: <message>" when the source does not compile or raises. The stack is left as
    // it was.
    std::string run(const std::string& source) const {
        const SQInteger top = sq_gettop(vm_);
        std::string text;
        if (!push(source, &text)) return "error: " + text;
        if (sq_gettype(vm_, -1) == OT_NULL) {
            text = "null";
        } else if (!describe_ || !describe_(vm_, &text)) {
            text = textOf(-1);
        }
        sq_settop(vm_, top);
        return text;
    }

    // The engine's last error (a compile error or what the script threw) as text.
    std::string lastError() const {
        sq_getlasterror(vm_);
        std::string text = textOf(-1);
        sq_pop(vm_, 1);
        return text;
    }

private:
    std::string textOf(SQInteger index) const {
        sq_tostring(vm_, index);
        const SQChar* s = "";
        sq_getstring(vm_, -1, &s);
        std::string text = s;
        sq_pop(vm_, 1);
        return text;
    }

    HSQUIRRELVM vm_;
    std::string sourceName_;
    SQBool raise_;
    Describe describe_;
};

}  // namespace vexo::test
