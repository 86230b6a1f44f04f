// The editor's script host: the call protocol of every contract function (defaults, stack, lock,
// redraw), the parameter lock around script calls, and the custom script.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EditorTestSupport.h"

using namespace vexo;
using namespace vexo::test;

namespace {

enum class Answer { None, Bool, Integer };

struct ContractCall {
    const char* name;
    const char* params;  // the script function's parameter list
    Answer answer;
    bool flushes;
    std::function<int(AudioPluginEditor&)> call;  // the editor operation; its result as an int
    const char* seen;                             // what the script records of its arguments
};

const std::vector<ContractCall>& contractCalls() {
    static const std::vector<ContractCall> calls = {
        {"tick", "", Answer::None, true, [](AudioPluginEditor& e) { return e.tick(), 0; }, ""},
        {"updateParams", "", Answer::None, true, [](AudioPluginEditor& e) { return e.updateParams(), 0; },
         ""},
        {"updateSingleParam", "i", Answer::None, true,
         [](AudioPluginEditor& e) { return e.updateSingleParam(3), 0; }, "3"},
        {"mouseDown", "x, y, b", Answer::None, true,
         [](AudioPluginEditor& e) { return e.mouseDown(10, 20, 2), 0; }, "10,20,2"},
        {"mouseUp", "x, y, b", Answer::None, true,
         [](AudioPluginEditor& e) { return e.mouseUp(-1, 5, 1), 0; }, "-1,5,1"},
        {"mouseMove", "x, y", Answer::None, true, [](AudioPluginEditor& e) { return e.mouseMove(7, 8), 0; },
         "7,8"},
        {"mouseWheel", "x, y, axis, d", Answer::Bool, true,
         [](AudioPluginEditor& e) { return int(e.mouseWheel(1, 2, 1, -0.5f)); }, "1,2,1,-0.5"},
        {"keyDown", "k", Answer::Bool, true, [](AudioPluginEditor& e) { return int(e.keyDown(0x141)); }, "A"},
        {"keyUp", "k", Answer::Bool, true, [](AudioPluginEditor& e) { return int(e.keyUp(13)); }, "return"},
        {"textInput", "t", Answer::Bool, true,
         [](AudioPluginEditor& e) { return int(e.textInput("h\xC3\xA9")); }, "h\xC3\xA9"},
        {"setModifiers", "m", Answer::Bool, true, [](AudioPluginEditor& e) { return int(e.setModifiers(9)); },
         "9"},
        {"paramAt", "x, y", Answer::Integer, false, [](AudioPluginEditor& e) { return e.paramAt(4, 5); },
         "4,5"},
        {"dragEnter", "x, y, k, t", Answer::Bool, true,
         [](AudioPluginEditor& e) { return int(e.dragEnter(1, 2, 3, nullptr)); }, "1,2,3,null"},
        {"dragMove", "x, y", Answer::Bool, true, [](AudioPluginEditor& e) { return int(e.dragMove(6, 7)); },
         "6,7"},
        {"dragLeave", "", Answer::Bool, true, [](AudioPluginEditor& e) { return int(e.dragLeave()); }, ""},
        {"dragDrop", "x, y", Answer::Bool, true, [](AudioPluginEditor& e) { return int(e.dragDrop(8, 9)); },
         "8,9"},
    };
    return calls;
}

// The script's record of its arguments: "a,b,c" from the parameter list "a, b, c".
std::string recorder(const std::string& params) {
    std::string expr = "\"\"";
    size_t start = 0;
    while (start < params.size()) {
        size_t end = params.find(',', start);
        if (end == std::string::npos) end = params.size();
        std::string name = params.substr(start, end - start);
        name.erase(0, name.find_first_not_of(' '));
        expr += (start ? " + \",\" + " : " + ") + ("text(" + name + ")");
        start = end + 1;
    }
    return expr;
}

}  // namespace

// Every contract function, absent, of the wrong type and raising (a script error and a native
// that raises): the default result, the stack as it was, the lock released, the redraw request
// flushed where the protocol says; and answering, with its arguments as the script sees them.
TEST(ScriptHost, EveryContractFunctionKeepsTheProtocol) {
    struct Variant {
        const char* what;
        std::function<std::string(const ContractCall&)> body;
        bool answers;
    };
    const std::vector<Variant> variants = {
        {"absent", [](const ContractCall&) { return std::string(); }, false},
        {"wrong type", [](const ContractCall& c) { return std::string(c.name) + " := 5\n"; }, false},
        {"throws",
         [](const ContractCall& c) {
             return "function " + std::string(c.name) + "(" + c.params +
                    ") {\n update()\n throw \"boom\"\n}\n";
         },
         false},
        {"native raises",
         [](const ContractCall& c) {
             return "function " + std::string(c.name) + "(" + c.params +
                    ") {\n update()\n return [1].slice(5)\n}\n";
         },
         false},
        {"answers",
         [](const ContractCall& c) {
             const char* result = c.answer == Answer::Bool      ? "true"
                                  : c.answer == Answer::Integer ? "7"
                                                                : "null";
             return "function " + std::string(c.name) + "(" + c.params +
                    ") {\n update()\n seen = " + recorder(c.params) + "\n return " + result + "\n}\n";
         },
         true},
    };
    for (const ContractCall& c : contractCalls())
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(c.name) + ", " + v.what);
            EditorOnScript e("seen := \"-\"\nfunction text(v) { return v == null ? \"null\" : \"\" + v }\n" +
                             v.body(c));
            e.editor->requestRedraw();
            e.os.windowUpdates = 0;
            const SQInteger top = sq_gettop(e.vm());
            testing::internal::CaptureStdout();
            const int result = c.call(*e.editor);
            const std::string printed = testing::internal::GetCapturedStdout();
            // A raising function is reported through the print function; nothing else prints.
            EXPECT_EQ(printed.find("AN ERROR HAS OCCURED") != std::string::npos,
                      std::string(v.what) == "throws" || std::string(v.what) == "native raises")
                << printed;
            EXPECT_EQ(sq_gettop(e.vm()), top);
            EXPECT_EQ(e.plugin->lockDepth, 0);
            EXPECT_EQ(e.os.windowUpdates, c.flushes ? 1 : 0);
            EXPECT_EQ(e.editor->redrawRequested(), !c.flushes);
            const int fallback = c.answer == Answer::Integer ? -1 : 0;
            const int answered = c.answer == Answer::Integer ? 7 : c.answer == Answer::Bool ? 1 : 0;
            EXPECT_EQ(result, v.answers ? answered : fallback);
            EXPECT_EQ(e.eval("seen"), v.answers ? c.seen : "-");
        }
}

// init: absent, of the wrong type or raising, the editor is built all the same, nothing stays
// locked, and no redraw is asked for (the request set by the build stays for the first call).
TEST(ScriptHost, InitMayBeMissingWrongOrRaising) {
    for (const char* source : {"", "init := 5\n", "function init() { update()\n throw \"no\" }\n"}) {
        SCOPED_TRACE(source);
        testing::internal::CaptureStdout();
        EditorOnScript e(std::string(source) + "function paramAt(x, y) { return 1 }\n");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(e.plugin->lockDepth, 0);
        EXPECT_EQ(e.os.windowUpdates, 0);
        EXPECT_TRUE(e.editor->redrawRequested());
        EXPECT_EQ(e.editor->paramAt(0, 0), 1);
    }
}

TEST(ScriptHost, AnAnswerOfAnotherTypeGivesTheDefault) {
    EditorOnScript e(
        "function keyDown(k) { return 1 }\n"
        "function paramAt(x, y) { return 2.0 }\n"
        "function mouseWheel(x, y, a, d) { }\n");
    EXPECT_FALSE(e.editor->keyDown(65));
    EXPECT_EQ(e.editor->paramAt(0, 0), -1);
    EXPECT_FALSE(e.editor->mouseWheel(0, 0, 1, 1.0f));
}

// The lock is held around every contract call, never around the script body, and nothing stays
// locked after a script error or a native that raises.
TEST(ScriptHost, ParameterLockIsHeldExactlyAroundContractCalls) {
    EditorOnScript e(
        "__lockDepth()\n"
        "function init() { __lockDepth() }\n"
        "function tick() { __lockDepth() }\n"
        "function keyDown(k) { __lockDepth()\n throw \"boom\" }\n"
        "function keyUp(k) { __lockDepth()\n getParameter() }\n"
        "function paint() { __lockDepth() }\n");
    EXPECT_EQ(e.plugin->lockDepths, (std::vector<int>{0, 1, 1}));  // body, init, first paint
    e.editor->keyDown(65);
    EXPECT_EQ(e.plugin->lockDepth, 0);
    e.editor->keyUp(65);
    EXPECT_EQ(e.plugin->lockDepth, 0);
    e.editor->tick();
    EXPECT_EQ(e.plugin->lockDepths, (std::vector<int>{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(e.plugin->lockDepth, 0);
    EXPECT_EQ(e.eval("__lockDepth()"), "null");  // the check runs under the lock too
    EXPECT_EQ(e.plugin->lockDepths.back(), 1);
}

TEST(ScriptHost, ManyUpdatesInOneCallGiveOneWindowUpdate) {
    EditorOnScript e(
        "asks := 0\n"
        "function tick() { for (var i = 0; i < asks; i++) update() }\n");
    EXPECT_EQ(e.os.windowUpdates, 0);  // the first frame is painted without a flush
    e.editor->tick();                  // the request left by initScript
    EXPECT_EQ(e.os.windowUpdates, 1);
    e.eval("asks = 5");
    e.editor->tick();
    EXPECT_EQ(e.os.windowUpdates, 2);
    e.eval("asks = 0");
    e.editor->tick();
    EXPECT_EQ(e.os.windowUpdates, 2);
    // Without a window the request is simply cleared.
    e.editor->setOSInterface(nullptr);
    e.editor->requestRedraw();
    e.editor->flushRedraw();
    EXPECT_FALSE(e.editor->redrawRequested());
}

TEST(ScriptHost, AThousandKeysLeaveTheStackWhereItWas) {
    EditorOnScript e("function keyDown(k) { return k == \"A\" }\n");
    const SQInteger top = sq_gettop(e.vm());
    int handled = 0;
    for (int i = 0; i < 1000; ++i) handled += e.editor->keyDown(i % 2 ? 65 : 66);
    EXPECT_EQ(handled, 500);
    EXPECT_EQ(sq_gettop(e.vm()), top);
}

TEST(ScriptHost, AFailedBodyKeepsTheFunctionsDefinedBeforeTheError) {
    testing::internal::CaptureStderr();
    EditorOnScript e(
        "function paramAt(x, y) { return 3 }\n"
        "throw \"stop\"\n"
        "function keyDown(k) { return true }\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "script error\n");
    EXPECT_EQ(e.editor->paramAt(0, 0), 3);
    EXPECT_FALSE(e.editor->keyDown(65));
    EXPECT_NE(e.vm(), nullptr);
}

TEST(ScriptHost, AScriptThatDoesNotLoadLeavesAUsableEditor) {
    for (const char* source : {"function (", "\xEF\xBB\xBF function init() {}", ""}) {
        SCOPED_TRACE(source);
        testing::internal::CaptureStderr();
        EditorOnScript e(source);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, *source ? "script error\n" : "");
        EXPECT_NE(e.vm(), nullptr);
        EXPECT_EQ(e.editor->paramAt(0, 0), -1);
        EXPECT_EQ(e.editor->getWidth(), 0);  // the 0 x 0 fallback frame
        EXPECT_NE(e.editor->cachedPixels(), nullptr);
        EXPECT_EQ(e.eval("platformId()"), "mac");  // the natives are there all the same
    }
}

TEST(ScriptHost, TheCustomScriptRunsAfterTheFirstPaintWithoutInit) {
    ProbePlugin* plugin = new ProbePlugin();
    plugin->customScript = "order += \",custom\"\nfunction init() { order += \",init again\" }\n";
    const std::string main =
        "order := \"body\"\n"
        "function init() { order += \",init\" }\n"
        "function paint() { order += \",paint\" }\n";
    {
        ScopedGuiScriptImage image(imageOf(main));
        AudioPluginEditor editor(plugin);
        editor.initScript();
        std::string order;
        ASSERT_TRUE(editor.evaluate("order", &order));
        EXPECT_EQ(order, "body,init,paint,custom");
        EXPECT_EQ(plugin->lockDepth, 0);

        plugin->customScript = "throw \"no\"";
        testing::internal::CaptureStderr();
        editor.initScript();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "custom script error\n");
        ASSERT_TRUE(editor.evaluate("order", &order));
        EXPECT_EQ(order, "body,init,paint");
    }
    plugin->destroy();
}

TEST(ScriptHost, TheVmKnowsItsEditorAndPlugin) {
    EditorOnScript e("");
    EXPECT_EQ(editorOfVM(e.vm()), e.editor.get());
    EXPECT_EQ(getPluginFromVM(e.vm()), e.plugin);
    EXPECT_EQ(getPluginFromVM(nullptr), nullptr);
    // callScript reaches any root function and flushes.
    EditorOnScript f("hits := 0\nfunction poke() { hits++\n update() }\n");
    f.os.windowUpdates = 0;
    f.editor->callScript("poke");
    EXPECT_EQ(f.eval("hits"), "1");
    EXPECT_EQ(f.os.windowUpdates, 1);
}

TEST(ScriptHost, EvaluateGivesOneLine) {
    EditorOnScript e("t := \"a\\nb\"\n");
    EXPECT_EQ(e.eval("t"), "a\\nb");
    EXPECT_EQ(e.eval("1 + 2"), "3");
    EXPECT_EQ(e.eval("0.5"), "0.5");
    EXPECT_EQ(e.eval("null"), "null");
    EXPECT_EQ(e.eval("1 == 1"), "true");
    EXPECT_EQ(e.eval("nosuch"), "error");
    EXPECT_EQ(e.eval("1 +"), "error");
    EXPECT_EQ(e.plugin->lockDepth, 0);
}
