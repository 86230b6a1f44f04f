// The editor natives as a script calls them: parameters, texts, state, queries, window services,
// edit gestures, and their defaults without a plug-in, a window or a saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// Byte blocks the scripts below make are owned by their handles, so nothing outlives the VM.
const std::string kBlock =
    "function block(n) {\n var b = cairo_byteptr_create(n)\n autodelete(b, \"byteptr\")\n return b\n}\n"
    "buf := block(16)\n";

// The context must point to an int that outlives the registration, as the locals of the tests
// below do. Each call adds one to it, whatever the event.
int32_t countCallback(PluginInterface*, void* context, const char*, void*, int32_t, uint32_t) {
    ++*static_cast<int*>(context);
    return 1;
}

// The edit gestures the plug-in was asked to report since the last take: "begin 3, end 3".
std::string takeGestures(ProbePlugin& plugin) {
    std::string log;
    for (const ProbePlugin::CallbackCall& c : plugin.callbacks) {
        // Other callbacks are left out of the text, but the clear below drops them as well, so
        // each take starts from an empty record.
        if (c.index != CALLBACK_BEGIN_EDIT && c.index != CALLBACK_END_EDIT) continue;
        if (!log.empty()) log += ", ";
        log += (c.index == CALLBACK_BEGIN_EDIT ? "begin " : "end ") + std::to_string(c.value);
    }
    plugin.callbacks.clear();
    return log;
}

}  // namespace

TEST(EditorNatives, ParametersAndTheirTexts) {
    EditorOnScript e("");
    EXPECT_EQ(e.eval("platformId()"), "mac");
    EXPECT_EQ(e.eval("platformBits()"), "64");
    EXPECT_EQ(e.eval("getRate()"), "44100");
    EXPECT_EQ(e.eval("getParamString(0)"), "0.0dB");
    e.eval("setParameter(0, 0.5)");
    EXPECT_EQ(e.eval("getParameter(0)"), "0.5");
    // The edit text carries no unit and the display text does: "-6" reads back as "-6.0" for
    // editing and "-6.0dB" for display.
    EXPECT_EQ(e.eval("setParamFromEdit(0, \"-6\")"), "null");
    EXPECT_EQ(e.eval("getParamToEdit(0)"), "-6.0");
    EXPECT_EQ(e.eval("getParamString(0)"), "-6.0dB");
    // The value is kept as the script prints it, so the test need not know which number -6 dB maps
    // to.
    const std::string before = e.eval("getParameter(0)");
    EXPECT_EQ(e.eval("setParamFromEdit(0, \"loud\")"), "null");  // does not parse: unchanged
    EXPECT_EQ(e.eval("getParameter(0)"), before);
    EXPECT_EQ(e.eval("getParameterDefault(2) == getParameter(2)"), "true");  // untouched
    EXPECT_EQ(e.eval("getParamIndexFromId(\"release\")"), "2");
    EXPECT_EQ(e.eval("getParamIndexFromId(\"nosuch\")"), "-1");
    EXPECT_EQ(e.eval("getParamFromId(\"thresh\")"), before);
    // An unknown id gives 0, which a real parameter could also hold. Only the index lookup, with
    // its -1, tells the two apart.
    EXPECT_EQ(e.eval("getParamFromId(\"nosuch\")"), "0");
}

// A plug-in that fills the whole text buffer leaves no NUL; the script gets the buffer's bytes and
// not one past them (AddressSanitizer watches the read).
TEST(EditorNatives, TextsAreReadOnlyUpToTheBuffersEnd) {
    EditorOnScript e("");
    e.plugin->fillParameterTexts = true;
    EXPECT_EQ(e.eval("getParamString(0)"), std::string(256, 'x'));
    EXPECT_EQ(e.eval("getParamToEdit(1)"), std::string(256, 'y'));
    // Returning false leaves a name to the plug-in's usual handling, which is why "vendor" still
    // gets its normal answer below. For "fill" every byte is written, so no terminator is left in
    // the 1024-byte buffer.
    e.plugin->answer = [](const char* name, void* buffer, int32_t size) {
        if (std::strcmp(name, "fill") != 0) return false;
        std::memset(buffer, 'z', size_t(size));
        return true;
    };
    EXPECT_EQ(e.eval("extensionString(\"fill\")"), std::string(1024, 'z'));
    EXPECT_EQ(e.eval("extensionString(\"vendor\")"), "Orlen Brask");
}

TEST(EditorNatives, SaveChangeLoadRestoresAndReportsTheLoad) {
    EditorOnScript e(kBlock + "saved := null\n");
    int loads = 0;
    e.plugin->setCallback(CALLBACK_STATE_LOADED, countCallback, &loads);
    e.eval("setParameter(1, 0.25)");
    // The handle goes into a root slot so that it survives from this eval to the one that loads
    // it.
    EXPECT_EQ(e.eval("typeof (saved = saveState())"), "userdata");
    e.eval("setParameter(1, 0.75)");
    EXPECT_EQ(e.eval("loadState(saved)"), "true");
    // 0.25 was set before the save and 0.75 after it, so reading 0.25 shows that the load replaced
    // the later value.
    EXPECT_EQ(e.eval("getParameter(1)"), "0.25");
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(e.plugin->lockDepth, 0);
    // What is not a MemoryBlock, or a block with nothing in it, loads nothing.
    EXPECT_EQ(e.eval("loadState(block(0))"), "false");
    EXPECT_EQ(e.eval("loadState(userdata_ptr(saved))"), "false");
    // The count stays at 1, so a refused load does not report a load to the host either.
    EXPECT_EQ(loads, 1);
    // A save the plug-in refuses gives null, not a handle.
    e.plugin->failSave = true;
    EXPECT_EQ(e.eval("saveState()"), "null");
}

TEST(EditorNatives, UnhandledQueriesGiveTheirDefaults) {
    EditorOnScript e(kBlock);
    EXPECT_EQ(e.eval("getMeter(0)"), "0");
    // The 2.5 passed in does not come back: an unhandled query gives 0, not the caller's own
    // value.
    EXPECT_EQ(e.eval("getCustom(1, 2.5)"), "0");
    EXPECT_EQ(e.eval("getGraph(1, 2, buf)"), "null");
    EXPECT_EQ(e.eval("getKeyboard(buf)"), "0");
    EXPECT_EQ(e.eval("extension(\"nosuch\", 1, 2, 3.0, 4.0)"), "0");
    EXPECT_EQ(e.eval("extensionString(\"nosuch\")"), "");
    EXPECT_EQ(e.eval("hasCustomGui()"), "0");
    // Records, sizes and flags as the plug-in receives them.
    struct Expect {
        const char* name;
        bool buffer;
        int32_t size;
        uint32_t flags;
    };
    // One row for each query above, in the order of the calls. The two "nosuch" rows differ in
    // size because extension() passes a 16-byte record and extensionString() a 1024-byte text
    // buffer. hasCustomGui passes no buffer at all.
    const std::vector<Expect> expected = {
        {"meter", true, 4, 3},         {"custom", true, 8, 3},  {"graph", true, 16, 3},
        {"keyboard", true, 16, 3},     {"nosuch", true, 16, 3}, {"nosuch", true, 1024, 3},
        {"hasCustomGui", false, 0, 0},
    };
    std::vector<ProbePlugin::ExtensionCall> calls;
    for (const auto& c : e.plugin->extensions)
        if (c.name != "registerSquirrel") calls.push_back(c);
    // The loop indexes both lists with one counter, so a length mismatch has to stop the test
    // here.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(calls[i].name, expected[i].name);
        EXPECT_EQ(calls[i].hadBuffer, expected[i].buffer);
        EXPECT_EQ(calls[i].size, expected[i].size);
        EXPECT_EQ(calls[i].flags, expected[i].flags);
    }
}

TEST(EditorNatives, HandledQueriesGiveThePluginsAnswers) {
    EditorOnScript e(kBlock);
    // Each branch answers in place: it reads its inputs from the record and writes the result back
    // into the same bytes, where the native picks it up.
    e.plugin->answer = [](const char* name, void* buffer, int32_t) {
        if (std::strcmp(name, "meter") == 0) {
            // The 4-byte record holds the index on the way in and the float on the way out, so the
            // index is copied out before it is overwritten. Index 3 gives 0.25 * 3 = 0.75.
            int32_t index;
            std::memcpy(&index, buffer, 4);
            const float value = 0.25f * float(index);
            std::memcpy(buffer, &value, 4);
        } else if (std::strcmp(name, "custom") == 0) {
            // The index is in the first four bytes and the float in the next four. Index 4 gives
            // 40, replacing the 0.0 the script passed.
            auto* q = static_cast<int32_t*>(buffer);
            const float b = float(q[0]) * 10.0f;
            std::memcpy(q + 1, &b, 4);
        } else if (std::strcmp(name, "keyboard") == 0) {
            // The record starts with a pointer to the script's own block, and the result sits at
            // offset 8, after a 64-bit pointer. The 16 bytes filled are exactly the size of buf.
            void* target;
            std::memcpy(&target, buffer, sizeof target);
            std::memset(target, 1, 16);
            const int32_t result = 7;
            std::memcpy(static_cast<char*>(buffer) + 8, &result, 4);
        } else if (std::strcmp(name, "sum") == 0) {
            // Two integers come first, then two floats, and the first float carries the result: 1
            // + 2 + 0.5 + 0.25 = 3.75.
            auto* i = static_cast<int32_t*>(buffer);
            auto* f = reinterpret_cast<float*>(i + 2);
            f[0] = float(i[0] + i[1]) + f[0] + f[1];
        } else {
            // hasCustomGui is answered by the return value alone, as it has no buffer to write to.
            // Any other name stays unhandled.
            return std::strcmp(name, "hasCustomGui") == 0;
        }
        return true;
    };
    EXPECT_EQ(e.eval("getMeter(3)"), "0.75");
    EXPECT_EQ(e.eval("getCustom(4, 0.0)"), "40");
    EXPECT_EQ(e.eval("getKeyboard(buf)"), "7");
    EXPECT_EQ(e.eval("extension(\"sum\", 1, 2, 0.5, 0.25)"), "3.75");
    EXPECT_EQ(e.eval("hasCustomGui()"), "1");
}

// The engine refuses a call with a wrong count or type before the native runs; inside a contract
// call that yields the call's default.
TEST(EditorNatives, AWrongArgumentCountGivesTheDefault) {
    // Both functions fail inside the native call. paramAt passes no id, and keyDown passes an
    // integer where setModal takes a bool, so its "return true" is never reached and the editor
    // reports false.
    EditorOnScript e(
        "function paramAt(x, y) { return getParamIndexFromId() }\n"
        "function keyDown(k) { setModal(1)\n return true }\n");
    EXPECT_EQ(e.editor->paramAt(0, 0), -1);
    EXPECT_FALSE(e.editor->keyDown(65));
    // Called directly rather than through a contract call, the same refusals show up as errors.
    // The list mixes wrong counts with wrong types, such as a number where a string or a handle
    // belongs.
    for (const char* call :
         {"getParameter()", "setParameter(1)", "getParamString(\"0\")", "update(1)", "saveState(1)",
          "loadState(1)", "setDragDropEnabled(1)", "extension(\"a\", 1, 2, 3)"})
        EXPECT_EQ(e.eval(call), "error") << call;
    // No refused call may leave the plug-in's lock held.
    EXPECT_EQ(e.plugin->lockDepth, 0);
}

TEST(EditorNatives, WindowServices) {
    EditorOnScript e(
        "img := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 5, 6)\n"
        "autodelete(img, \"cairo_surface_t\")\n");
    EXPECT_EQ(e.eval("setCursor(13)"), "13");
    EXPECT_EQ(e.os.cursors, std::vector<int32_t>{13});
    EXPECT_EQ(e.eval("setModal(true)"), "null");  // the window answered 0
    // Once the window answers nonzero, setModal gives back the flag it was passed. The window sees
    // the request in both cases, as the record {1, 0} shows.
    e.os.modalAnswer = 1;
    EXPECT_EQ(e.eval("setModal(false)"), "false");
    EXPECT_EQ(e.os.modal, (std::vector<int>{1, 0}));
    EXPECT_EQ(e.eval("setDragDropEnabled(true)"), "true");
    EXPECT_EQ(e.os.dragDrop, std::vector<int>{1});
    EXPECT_EQ(e.eval("setCursorImage(img, 2, 3)"), "3");
    ASSERT_EQ(e.os.cursorImages.size(), 1u);
    // The size comes from the surface, while x and y are the script's arguments.
    EXPECT_EQ(e.os.cursorImages[0].width, 5);
    EXPECT_EQ(e.os.cursorImages[0].height, 6);
    EXPECT_EQ(e.os.cursorImages[0].x, 2);
    EXPECT_EQ(e.os.cursorImages[0].y, 3);
    EXPECT_NE(e.os.cursorImages[0].pixels, nullptr);
    // A surface in an error state changes no cursor.
    EXPECT_EQ(e.eval("setCursorImage(cairo_image_surface_create_from_png(\"nosuch.png\"), 0, 0)"), "0");
    EXPECT_EQ(e.os.cursorImages.size(), 1u);
    // update() alone asks for nothing; the flush that ends a contract call does.
    e.os.windowUpdates = 0;
    e.eval("update()");
    EXPECT_EQ(e.os.windowUpdates, 0);
    // The request stays pending in the editor until a flush passes it to the window.
    EXPECT_TRUE(e.editor->redrawRequested());
}

TEST(EditorNatives, EditGesturesReachTheHost) {
    EditorOnScript e("");
    int begins = 0, ends = 0;
    e.plugin->setCallback(CALLBACK_BEGIN_EDIT, countCallback, &begins);
    e.plugin->setCallback(CALLBACK_END_EDIT, countCallback, &ends);
    // Whatever was recorded during setup is dropped, so entries 0 and 1 below are the two
    // gestures.
    e.plugin->callbacks.clear();
    EXPECT_EQ(e.eval("automateStart(2)"), "null");
    EXPECT_EQ(e.eval("automateEnd(2)"), "null");
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(e.plugin->callbacks.size(), 2u);
    // The parameter index travels as a 4-byte value, the same for begin and end.
    for (const auto& c : e.plugin->callbacks) {
        EXPECT_EQ(c.value, 2);
        EXPECT_EQ(c.size, 4);
        EXPECT_EQ(c.flags, EXT_READ | EXT_NOTIFY);
    }
    EXPECT_EQ(e.plugin->callbacks[0].index, CALLBACK_BEGIN_EDIT);
    EXPECT_EQ(e.plugin->callbacks[1].index, CALLBACK_END_EDIT);
}

TEST(EditorNatives, GesturesStayBalancedAndThoseLeftOpenEndWhenTheEditorLetsGo) {
    // Each case is one way for the editor to let go of its plug-in or its script. All of them must
    // end the open gestures in the same way.
    struct Case {
        const char* what;
        std::function<void(EditorOnScript&)> letGo;
    } cases[] = {
        {"closeVM", [](EditorOnScript& e) { e.editor->closeVM(); }},
        {"a repeated initScript",
         [](EditorOnScript& e) {
             // The image has to stay in place while initScript runs, so it lives to the end of the
             // lambda. The script is the same one, so only the restart itself can cause the ends.
             ScopedGuiScriptImage image(imageOf(e.script));
             e.editor->initScript();
         }},
        {"destruction", [](EditorOnScript& e) { e.editor.reset(); }},
        {"another plug-in", [](EditorOnScript& e) { e.editor->setPlugin(nullptr); }},
    };
    for (const Case& c : cases) {
        EditorOnScript e("");
        e.plugin->callbacks.clear();
        // An end that was never opened, and indices that name no parameter, reach no host.
        for (const char* call :
             {"automateEnd(1)", "automateStart(-1)", "automateStart(32)", "automateEnd(-1)"})
            EXPECT_EQ(e.eval(call), "null") << call;
        EXPECT_EQ(takeGestures(*e.plugin), "") << c.what;
        // Starts on one parameter are counted: 3 is opened twice and closed once, so it is still
        // open once, and 1 is open once. That leaves two ends owed.
        for (const char* call :
             {"automateStart(3)", "automateStart(1)", "automateStart(3)", "automateEnd(3)"})
            e.eval(call);
        EXPECT_EQ(takeGestures(*e.plugin), "begin 3, begin 1, begin 3, end 3") << c.what;
        e.editor->setPlugin(e.plugin);  // the same plug-in: nothing to end
        EXPECT_EQ(takeGestures(*e.plugin), "") << c.what;

        c.letGo(e);
        // The ends come out in index order, not in the order of the starts, where 3 came first.
        EXPECT_EQ(takeGestures(*e.plugin), "end 1, end 3") << c.what << ": lowest index first, each once";
        // In the destruction case the editor is already gone and this does nothing. In the others
        // it shows that letting go has cleared the record of open gestures.
        e.editor.reset();
        EXPECT_EQ(takeGestures(*e.plugin), "") << c.what << ": nothing ends twice";
    }
}

// Without a plug-in or a window every native gives its default and nothing crashes.
TEST(EditorNatives, NoPluginAndNoWindowGiveDefaults) {
    // The two false flags leave out the plug-in and the window. The script still supplies buf, so
    // the calls that take a block get a valid one and fail only for want of a plug-in.
    EditorOnScript e(kBlock, false, false);
    // Lookups that fail give -1, numbers 0, texts an empty string, and calls with nothing to
    // report null. setCursor and setDragDropEnabled still return their argument, so a script
    // cannot tell from them that there is no window.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"getParameter(0)", "0"},
        {"getParameterDefault(0)", "0"},
        {"getParamString(0)", ""},
        {"getParamToEdit(0)", ""},
        {"getParamIndexFromId(\"thresh\")", "-1"},
        {"getParamFromId(\"thresh\")", "0"},
        {"getMeter(0)", "0"},
        {"getCustom(0, 1.0)", "0"},
        {"getKeyboard(buf)", "0"},
        {"getRate()", "0"},
        {"extension(\"vendor\", 0, 0, 1.0, 0.0)", "0"},
        {"extensionString(\"vendor\")", ""},
        {"hasCustomGui()", "0"},
        {"setParameter(0, 1.0)", "null"},
        {"setParamFromEdit(0, \"-3\")", "null"},
        {"getGraph(0, 0, buf)", "null"},
        {"saveState()", "null"},
        {"loadState(buf)", "false"},
        {"automateStart(0)", "null"},
        {"setCursor(4)", "4"},
        {"setModal(true)", "null"},
        {"setDragDropEnabled(false)", "false"},
        {"\"__fnf0543736bdab449c341461d96c98e726\" in getroottable()", "false"},  // no plug-in functions
    };
    // All cases share one editor, so a call that left it in a bad state would show up in those
    // after it.
    for (const auto& [expression, expected] : cases) EXPECT_EQ(e.eval(expression), expected) << expression;
}
