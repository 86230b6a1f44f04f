// The editor's event operations: one contract call each, then the redraw check where it applies.
#include <string>

#include "ScriptCall.h"
#include "vexo/AudioPluginEditor.h"
#include "vexo/VirtualKeyNames.h"

namespace vexo {
namespace {

// Ends the recursion below once no arguments are left.
void pushAll(ScriptCall&) {}
// Pushes left to right, so the script receives the arguments in the order written. Each one's
// static type selects the ScriptCall::push overload.
template <typename First, typename... Rest>
void pushAll(ScriptCall& call, First first, Rest... rest) {
    call.push(first);
    pushAll(call, rest...);
}

// Calls a root function and ignores its result. A script that doesn't define the name is skipped
// silently, as is a null VM, for which found() is false.
template <typename... A>
void callVoid(HSQUIRRELVM vm, PluginInterfaceExt* lock, const char* name, A... args) {
    ScriptCall call(vm, name);
    if (!call.found()) return;
    pushAll(call, args...);
    call.invoke(lock, false);
}

// As callVoid, but gives the script's boolean. A missing function, a failed call and a non-boolean
// result all count as false, so invoke's own result needs no check.
template <typename... A>
bool callBool(HSQUIRRELVM vm, PluginInterfaceExt* lock, const char* name, A... args) {
    ScriptCall call(vm, name);
    if (!call.found()) return false;
    pushAll(call, args...);
    call.invoke(lock, true);
    return call.resultBool(false);
}

// Script text: strings pass as they are, the other values as the engine writes them.
std::string valueText(HSQUIRRELVM vm, SQInteger index) {
    const SQChar* s = "";
    if (sq_gettype(vm, index) == OT_NULL) return "null";
    if (sq_gettype(vm, index) == OT_STRING) {
        sq_getstring(vm, index, &s);
        return s;
    }
    // sq_tostring pushes the text as a new top value and leaves the original in place. The
    // characters belong to the VM, so they are copied before the pop.
    sq_tostring(vm, index);
    sq_getstring(vm, -1, &s);
    std::string text = s;
    sq_pop(vm, 1);
    return text;
}

}  // namespace

// The redraw check follows callVoid, when the parameter lock is released and the stack restored,
// and it runs even if the script has no such function. The other events keep this order.
void AudioPluginEditor::tick() {
    callVoid(vm_, pluginExt_, "tick");
    flushRedraw();
}

void AudioPluginEditor::updateParams() {
    callVoid(vm_, pluginExt_, "updateParams");
    flushRedraw();
}

void AudioPluginEditor::updateSingleParam(int32_t index) {
    // The explicit SQInteger picks the integer overload; where SQInteger is wider than int32_t, a
    // plain int32_t would be ambiguous between the integer and float pushes.
    callVoid(vm_, pluginExt_, "updateSingleParam", SQInteger{index});
    flushRedraw();
}

void AudioPluginEditor::mouseDown(int32_t x, int32_t y, int32_t buttons) {
    callVoid(vm_, pluginExt_, "mouseDown", SQInteger{x}, SQInteger{y}, SQInteger{buttons});
    flushRedraw();
}

void AudioPluginEditor::mouseUp(int32_t x, int32_t y, int32_t buttons) {
    callVoid(vm_, pluginExt_, "mouseUp", SQInteger{x}, SQInteger{y}, SQInteger{buttons});
    flushRedraw();
}

void AudioPluginEditor::mouseMove(int32_t x, int32_t y) {
    callVoid(vm_, pluginExt_, "mouseMove", SQInteger{x}, SQInteger{y});
    flushRedraw();
}

// PluginGui passes axis 1 for vertical and 0 for horizontal movement, so a diagonal scroll arrives
// as two calls, each with its own redraw check.
bool AudioPluginEditor::mouseWheel(int32_t x, int32_t y, int32_t axis, float delta) {
    const bool r =
        callBool(vm_, pluginExt_, "mouseWheel", SQInteger{x}, SQInteger{y}, SQInteger{axis}, delta);
    flushRedraw();
    return r;
}

bool AudioPluginEditor::keyDown(int32_t virtualKey) {
    // The script receives the key as the value virtualKeyName gives, not as the number.
    const bool r = callBool(vm_, pluginExt_, "keyDown", virtualKeyName(virtualKey));
    flushRedraw();
    return r;
}

bool AudioPluginEditor::keyUp(int32_t virtualKey) {
    const bool r = callBool(vm_, pluginExt_, "keyUp", virtualKeyName(virtualKey));
    flushRedraw();
    return r;
}

bool AudioPluginEditor::textInput(const char* utf8) {
    const bool r = callBool(vm_, pluginExt_, "textInput", utf8);
    flushRedraw();
    return r;
}

bool AudioPluginEditor::setModifiers(int32_t mask) {
    const bool r = callBool(vm_, pluginExt_, "setModifiers", SQInteger{mask});
    flushRedraw();
    return r;
}

// Uses ScriptCall directly because the result is an integer: -1 stands for a missing function, a
// failed call or a non-integer result. As a query it makes no redraw check.
int32_t AudioPluginEditor::paramAt(int32_t x, int32_t y) {
    ScriptCall call(vm_, "paramAt");
    if (!call.found()) return -1;
    call.push(SQInteger{x});
    call.push(SQInteger{y});
    call.invoke(pluginExt_, true);
    return call.resultInteger(-1);
}

bool AudioPluginEditor::dragEnter(int32_t x, int32_t y, int32_t kind, const char* text) {
    // A null text still takes its place as the fourth argument, as a script null.
    const bool r = callBool(vm_, pluginExt_, "dragEnter", SQInteger{x}, SQInteger{y}, SQInteger{kind}, text);
    flushRedraw();
    return r;
}

bool AudioPluginEditor::dragMove(int32_t x, int32_t y) {
    const bool r = callBool(vm_, pluginExt_, "dragMove", SQInteger{x}, SQInteger{y});
    flushRedraw();
    return r;
}

bool AudioPluginEditor::dragLeave() {
    const bool r = callBool(vm_, pluginExt_, "dragLeave");
    flushRedraw();
    return r;
}

bool AudioPluginEditor::dragDrop(int32_t x, int32_t y) {
    const bool r = callBool(vm_, pluginExt_, "dragDrop", SQInteger{x}, SQInteger{y});
    flushRedraw();
    return r;
}

// Runs a root function by name without arguments; a null name skips the call but not the redraw
// check.
void AudioPluginEditor::callScript(const char* name) {
    if (name) callVoid(vm_, pluginExt_, name);
    flushRedraw();
}

// Compiles the expression as the body of a return statement, runs it and writes the value as one
// line of text: "1 + 2" gives "3". On failure it returns false and leaves *text untouched; on
// success text must not be null.
bool AudioPluginEditor::evaluate(const std::string& expression, std::string* text) {
    if (!vm_) return false;
    const SQInteger top = sq_gettop(vm_);
    // The newline keeps a trailing // comment from swallowing the closing parenthesis.
    const std::string source = "return (" + expression + "\n);";
    bool ok = SQ_SUCCEEDED(
        sq_compilebuffer(vm_, source.c_str(), static_cast<SQInteger>(source.size()), "eval", SQTrue));
    if (ok) {
        sq_pushroottable(vm_);
        {
            // Only the run holds the parameter lock; compiling and converting the value happen
            // outside it.
            ParameterLockScope lock(pluginExt_);
            ok = SQ_SUCCEEDED(sq_call(vm_, 1, SQTrue, SQTrue));
        }
        if (ok) {
            std::string value = valueText(vm_, -1);
            text->clear();
            // Line breaks become visible escapes, so a value of a, newline, b comes out as the
            // four characters a\nb.
            for (char c : value) {
                if (c == '\n')
                    *text += "\\n";
                else if (c == '\r')
                    *text += "\\r";
                else
                    *text += c;
            }
        }
    }
    // Drops the closure, the root table and the result on success and failure alike; value was
    // already copied out.
    sq_settop(vm_, top);
    return ok;
}

}  // namespace vexo
