// The table of loaders the host can drive the plug-in through; add a loader by adding a row.
#include "AAXEngine.h"
#include "AUEngine.h"
#include "HostEngine.h"
#include "ToolkitEngine.h"
#include "VST2Engine.h"
#include "VST3Engine.h"

namespace vexo::host {
namespace {

// One row of the loader table: the text that --loader is compared with and the function that
// builds that engine, which returns null with a message on failure.
struct EngineKind {
    const char* name;
    std::unique_ptr<HostEngine> (*create)(const EngineOptions& options, std::string* error);
};

// The lambdas capture nothing, so they convert to plain function pointers and give every loader
// one signature; the toolkit row ignores the path.
const EngineKind kEngines[] = {
    {"vst3", [](const EngineOptions& o, std::string* error) { return createVst3Engine(o.path, error); }},
    {"vst2", [](const EngineOptions& o, std::string* error) { return createVst2Engine(o.path, error); }},
    {"toolkit", [](const EngineOptions&, std::string* error) { return createToolkitEngine(error); }},
    {"aax", [](const EngineOptions& o, std::string* error) { return createAaxEngine(o.path, error); }},
    {"au", [](const EngineOptions& o, std::string* error) { return createAuEngine(o.path, error); }},
};

}  // namespace

// The first row whose name equals the kind exactly decides the result, so "VST3" is refused while
// "vst3" matches; error must not be null.
std::unique_ptr<HostEngine> createEngine(const EngineOptions& options, std::string* error) {
    for (const auto& e : kEngines)
        if (options.kind == e.name) return e.create(options, error);
    *error = "unknown loader '" + options.kind + "'";
    return nullptr;
}

// Table order is kept, so a new row also reaches the usage text.
std::vector<std::string> engineKinds() {
    std::vector<std::string> names;
    for (const auto& e : kEngines) names.push_back(e.name);
    return names;
}

}  // namespace vexo::host
