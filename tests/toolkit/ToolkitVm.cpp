// The toolkit tests' script VM.
#include "ToolkitVm.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ScriptSources.h"
#include "sqstdaux.h"
#include "vexo/CairoBinding.h"
#include "vexo/StandardLibraries.h"

namespace toolkittest {

namespace {

// One captured output per VM, found through the VM's foreign pointer.
void capture(HSQUIRRELVM v, const SQChar* format, ...) {
    // The print callback has no argument for user data, so the VM's foreign pointer leads to the
    // right buffer.
    std::string* out = static_cast<std::string*>(sq_getforeignptr(v));
    char buffer[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // vsnprintf returns the full length even when it cuts the text: a print of 5000 characters
    // appends the 4095 that fit. A negative result appends nothing.
    if (out != nullptr && n > 0)
        out->append(buffer, static_cast<size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
}

}  // namespace

ToolkitVm::ToolkitVm() : v_(sq_open(1024)) {
    // The VM does not own this string; the destructor deletes it. It is set before the print
    // function so that capture has a buffer from the first print.
    sq_setforeignptr(v_, new std::string);
    sq_setprintfunc(v_, capture);
    // The root table stays on the stack while the natives are registered and is popped afterwards.
    sq_pushroottable(v_);
    vexo::registerStandardLibraries(v_);
    registerCairoBinding(v_);
    sq_pop(v_, 1);
    sqstd_seterrorhandlers(v_);
}

ToolkitVm::~ToolkitVm() {
    // Fetched first, since v_ cannot be used after sq_close. The string is deleted last because
    // closing may still run code that prints.
    std::string* out = static_cast<std::string*>(sq_getforeignptr(v_));
    sq_close(v_);
    delete out;
}

std::string ToolkitVm::takeOutput() {
    std::string* out = static_cast<std::string*>(sq_getforeignptr(v_));
    std::string taken;
    // Swapping empties the buffer, so each call returns just what was printed since the one
    // before.
    taken.swap(*out);
    return taken;
}

bool ToolkitVm::run(const std::string& source, std::string* error) {
    const SQInteger top = sq_gettop(v_);
    const bool ok = runner().push(source, error);
    // Drops whatever the run left on the stack, so repeated calls do not make it grow.
    sq_settop(v_, top);
    return ok;
}

bool ToolkitVm::runFile(const std::string& relativePath) {
    // A unit may be made of parts: joined as the build joins it, compiled under the unit's name.
    guipack::JoinedSource unit;
    std::vector<guipack::SourceProblem> problems;
    if (!guipack::joinSources(toolkitPath(relativePath), unit, problems)) {
        // Join problems go into the captured output, so a test that prints takeOutput() on failure
        // shows them like script errors.
        std::string* out = static_cast<std::string*>(sq_getforeignptr(v_));
        for (const auto& p : problems)
            *out += p.file + ":" + std::to_string(p.line) + ": " + p.message + "\n";
        return false;
    }
    const SQInteger top = sq_gettop(v_);
    const bool ok = runner(unit.files.front().name).push(unit.text);
    sq_settop(v_, top);
    return ok;
}

// On success the value stays on the stack. Callers note the top beforehand and restore it once
// they have read the value.
bool ToolkitVm::evaluate(const std::string& expression) {
    return runner().push("return " + expression + ";");
}

// Errors go to the VM's handlers too, so that takeOutput() holds their reports.
vexo::test::ScriptRunner ToolkitVm::runner(const std::string& sourceName) const {
    return vexo::test::ScriptRunner(v_, sourceName, true);
}

double ToolkitVm::number(const std::string& expression) {
    const SQInteger top = sq_gettop(v_);
    // Returned when the evaluation fails or the value is no number, so that a comparison with a
    // real expected value fails.
    SQFloat f = -12345;
    if (evaluate(expression)) sq_getfloat(v_, -1, &f);
    sq_settop(v_, top);
    return f;
}

std::string ToolkitVm::text(const std::string& expression) {
    const SQInteger top = sq_gettop(v_);
    std::string result = "<error>";
    const SQChar* s = nullptr;
    // Copied before the stack is restored, as the VM may free the string once nothing holds it.
    if (evaluate(expression) && SQ_SUCCEEDED(sq_getstring(v_, -1, &s))) result = s;
    sq_settop(v_, top);
    return result;
}

bool ToolkitVm::truth(const std::string& expression) {
    const SQInteger top = sq_gettop(v_);
    // Stays false when the expression raises, so a false answer alone does not prove that it was
    // evaluated.
    SQBool b = SQFalse;
    if (evaluate(expression)) sq_getbool(v_, -1, &b);
    sq_settop(v_, top);
    return b != SQFalse;
}

void* ToolkitVm::pointer(const std::string& expression) {
    const SQInteger top = sq_gettop(v_);
    // Null when the evaluation fails. Otherwise the script object keeps the handle, and the caller
    // must not destroy it.
    void* p = nullptr;
    if (evaluate(expression)) p = scriptHandlePointer(v_, -1);
    sq_settop(v_, top);
    return p;
}

void ToolkitVm::setBytes(const char* name, const std::vector<unsigned char>& bytes) {
    sq_pushroottable(v_);
    sq_pushstring(v_, name, -1);
    SQUserPointer data = sq_newuserdata(v_, static_cast<SQUnsignedInteger>(bytes.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    // The stack holds the root table, the name and the userdata, so the table is at -3. The call
    // pops the name and the value.
    sq_newslot(v_, -3, SQFalse);
    sq_pop(v_, 1);
}

std::string toolkitPath(const std::string& relative) {
    return std::string(VEXO_TOOLKIT_DIR) + "/" + relative;
}

std::vector<unsigned char> readBytes(const std::string& path) {
    // Binary mode keeps line end translation from changing the bytes on platforms that do it.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace toolkittest
