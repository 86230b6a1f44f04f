// The editor natives: how a GUI script reaches its plug-in and its window.
#pragma once

#include <cstdint>

#include "squirrel.h"

namespace vexo {

// Records handed to PluginInterface::extension by the query natives; native byte order.
struct MeterQuery {  // one cell: the meter index in, its value out
    union {
        int32_t index;
        float value;
    };
};
struct CustomQuery {
    int32_t a;
    float b;  // the result
};
struct GraphQuery {
    int32_t a;
    int32_t b;
    void* buffer;  // the caller's, filled by the plug-in
};
struct KeyboardQuery {
    void* buffer;
    int32_t result;
};
struct ExtensionArgs {
    int32_t i1;
    int32_t i2;
    float f1;  // the result
    float f2;
};
static_assert(sizeof(MeterQuery) == 4 && sizeof(CustomQuery) == 8 && sizeof(GraphQuery) == 16 &&
              sizeof(KeyboardQuery) == 16 && sizeof(ExtensionArgs) == 16);

// Text room of the parameter-text and extensionString natives.
constexpr int32_t kParameterTextRoom = 256;
constexpr int32_t kExtensionTextRoom = 1024;

// Registers the natives registered before the plug-in adds its own functions (platform,
// parameters, queries, cursor, extension calls), and those after it (custom GUI flag, redraw,
// modal state, state, edit gestures), into vm's root table; the stack is left as found. Each
// native finds its editor through the VM's foreign pointer and gives its default result when
// the editor, its plug-in or its window is missing.
void registerEditorNatives(HSQUIRRELVM vm);
void registerLateEditorNatives(HSQUIRRELVM vm);

}  // namespace vexo
