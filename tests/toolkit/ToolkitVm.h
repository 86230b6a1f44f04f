// A script VM for the toolkit's tests: the standard libraries and the drawing binding, print and
// error reports captured, and helpers that compile sources, run snippets and read results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScriptRunner.h"
#include "squirrel.h"

namespace toolkittest {

class ToolkitVm {
public:
    ToolkitVm();
    ~ToolkitVm();
    ToolkitVm(const ToolkitVm&) = delete;
    ToolkitVm& operator=(const ToolkitVm&) = delete;

    HSQUIRRELVM vm() const { return v_; }
    // Everything the script printed, and the error reports, since the last take.
    std::string takeOutput();

    // Joins, compiles and runs a unit of the toolkit (a path below toolkit/) with the root as
    // `this`; a join's problems go to the output.
    bool runFile(const std::string& relativePath);
    // Compiles and runs source text; on failure `error` holds the script error.
    bool run(const std::string& source, std::string* error = nullptr);
    // Runs `return <expression>;` and reads the result.
    double number(const std::string& expression);
    std::string text(const std::string& expression);
    bool truth(const std::string& expression);
    // The native pointer held by the handle the expression gives (null when it is no handle).
    void* pointer(const std::string& expression);
    // A root global holding a userdata with these bytes (as `embed` makes them).
    void setBytes(const char* name, const std::vector<unsigned char>& bytes);

private:
    // Leaves the expression's value on top; false (the stack as it was) when it fails.
    bool evaluate(const std::string& expression);
    vexo::test::ScriptRunner runner(const std::string& sourceName = "test") const;
    HSQUIRRELVM v_;
};

// A path below the toolkit's source folder.
std::string toolkitPath(const std::string& relative);
std::vector<unsigned char> readBytes(const std::string& path);

}  // namespace toolkittest
