// The editor opcodes and the effect's single ownership of its editor.
#include <gtest/gtest.h>

#include <limits>

#include "Vst2TestSupport.h"

namespace {

using vst2test::dispatch;
using vst2test::FakeHost;
using vst2test::RecordingEditor;
using vst2test::RecordingEffect;

// The fixture keeps a raw pointer to an editor that fx owns from SetUp on, so a test must not use
// `editor` after replacing or dropping it. log is declared after fx and therefore dies before it;
// this works because the editor's destructor only bumps a counter and never writes to the log.
class Vst2Editor : public ::testing::Test {
protected:
    void SetUp() override {
        FakeHost::reset();
        editor = new RecordingEditor(&fx, &log);
        fx.setEditor(editor);
    }
    std::string joined() const { return vst2test::joinLines(log); }
    RecordingEffect fx;
    RecordingEditor* editor = nullptr;
    std::vector<std::string> log;
};

// The pointer handed back must be the address of the editor's own rect, not a copy. A null ptr
// still reaches the editor, which logs "getRect(null)" and answers false, so the opcode gives 0.
TEST_F(Vst2Editor, RectIsTheEditorsOwn) {
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(fx, 13, 0, 0, &rect), 1);
    ASSERT_EQ(rect, &editor->rect);
    EXPECT_EQ(rect->right - rect->left, 478);
    EXPECT_EQ(rect->bottom - rect->top, 235);
    EXPECT_EQ(dispatch(fx, 13, 0, 0, nullptr), 0);
    EXPECT_EQ(joined(), "getRect(ptr) getRect(null)");
}

// One dispatcher call and the single log line it must leave. For key opcodes, index carries the
// character, value the virtual key and opt the modifier bits as a float.
struct KeyCase {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    const char* call;
};

// Key rows show the conversions: Shift and Control together arrive as 9, and 2.0f as 2. A key code
// of 300 or -1 becomes 0, and so does a modifier of NaN, -3 or 1e9, while the character and the
// rest of the event still get through.
TEST_F(Vst2Editor, OpcodesReachTheEditor) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KeyCase cases[] = {
        {14, 0, 0, 0, "open(4660)"},  // ptr below is the parent window 0x1234
        {19, 0, 0, 0, "idle"},
        {59, 'a', 0, 0, "onKeyDown(97,0,0)"},
        {59, 0, VKEY_SPACE, kVstModifierShift, "onKeyDown(0,7,1)"},
        {60, 0, VKEY_F1, kVstModifierShift | kVstModifierControl, "onKeyUp(0,40,9)"},
        // Careless hosts: a code that is no virtual key, modifiers that are no small integer.
        {59, 'b', 300, 0, "onKeyDown(98,0,0)"},
        {59, 'b', -1, 2.0f, "onKeyDown(98,0,2)"},
        {59, 0, VKEY_RETURN, nan, "onKeyDown(0,4,0)"},
        {59, 0, VKEY_RETURN, -3.0f, "onKeyDown(0,4,0)"},
        {60, 0, VKEY_RETURN, 1e9f, "onKeyUp(0,4,0)"},
        {61, 0, 2, 0, "setKnobMode(2)"},
        {15, 0, 0, 0, "close"},
    };
    for (const KeyCase& c : cases) {
        log.clear();
        // Idle and close answer 0 even when they reach the editor; the other opcodes here pass on
        // its true as 1.
        EXPECT_EQ(dispatch(fx, c.opcode, c.index, c.value, reinterpret_cast<void*>(0x1234), c.opt),
                  c.opcode == 15 || c.opcode == 19 ? 0 : 1)
            << c.call;
        EXPECT_EQ(joined(), c.call);
    }
    // A refusal must travel back as 0. Only the key and knob operations of the recording editor
    // consult this flag.
    editor->answer = false;
    EXPECT_EQ(dispatch(fx, 59, 'a'), 0);
    EXPECT_EQ(dispatch(fx, 61, 0, 1), 0);
}

TEST_F(Vst2Editor, WithoutAnEditorEditorOpcodesAnswerZero) {
    fx.setEditor(nullptr);
    EXPECT_EQ(fx.getAeffect()->flags & effFlagsHasEditor, 0);
    // A junk non-null start value makes it visible that the dispatcher itself clears the host's
    // pointer when there is no editor.
    ERect* rect = reinterpret_cast<ERect*>(8);
    EXPECT_EQ(dispatch(fx, 13, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    for (VstInt32 op : {14, 15, 19, 59, 60, 61}) EXPECT_EQ(dispatch(fx, op, 'a', 1, &rect, 1.0f), 0) << op;
    EXPECT_TRUE(log.empty());
}

TEST_F(Vst2Editor, EffectIsTheOnlyOwner) {
    // The counter is static and also grows when other tests tear down their fixtures, so the
    // counts below need a fresh zero.
    RecordingEditor::destroyed = 0;
    EXPECT_EQ(fx.getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
    EXPECT_EQ(fx.getEditor(), editor);
    EXPECT_EQ(editor->getEffect(), &fx);

    // Replacing deletes the old editor once; dropping deletes and clears the flag.
    fx.setEditor(new RecordingEditor(&fx, &log));
    EXPECT_EQ(RecordingEditor::destroyed, 1);
    fx.setEditor(nullptr);
    EXPECT_EQ(RecordingEditor::destroyed, 2);
    EXPECT_EQ(fx.getAeffect()->flags & effFlagsHasEditor, 0);

    {
        // The inner scope ends the effect's life while its editor is still set, which must delete
        // that editor as number three.
        RecordingEffect other;
        other.setEditor(new RecordingEditor(&other, &log));
    }
    EXPECT_EQ(RecordingEditor::destroyed, 3);
}

// The base class alone, with neither effect nor overrides: open and close flip isOpen, getRect
// nulls the caller's pointer and reports false, and key and wheel events are declined.
TEST(Vst2EditorBase, DefaultsTrackTheWindow) {
    AEffEditor plain;
    EXPECT_FALSE(plain.isOpen());
    EXPECT_TRUE(plain.open(reinterpret_cast<void*>(0x42)));
    EXPECT_TRUE(plain.isOpen());
    plain.close();
    EXPECT_FALSE(plain.isOpen());
    ERect* rect = reinterpret_cast<ERect*>(8);
    EXPECT_FALSE(plain.getRect(&rect));
    EXPECT_EQ(rect, nullptr);
    VstKeyCode key{};
    EXPECT_FALSE(plain.onKeyDown(key));
    EXPECT_FALSE(plain.onWheel(1.0f));
}

}  // namespace
