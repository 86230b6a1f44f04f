// The events file of the editor harness: one window event a line, in editor pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexo::host {

// Modifier words and the mask bits the Cocoa view sends for them.
constexpr int32_t kModifierShift = 1;  // shift
constexpr int32_t kModifierAlt = 2;    // alt (Option)
constexpr int32_t kModifierCtrl = 4;   // ctrl (Control)
constexpr int32_t kModifierCmd = 8;    // cmd (Command)

constexpr int32_t kButtonLeft = 1;
constexpr int32_t kButtonRight = 2;

struct EditorEvent {
    enum class Kind { Move, Down, Up, Drag, Wheel, Key, Text, Tick, Png, Eval };
    Kind kind;
    int line;
    int32_t x = 0, y = 0, x2 = 0, y2 = 0;
    int32_t buttons = kButtonLeft;
    int32_t modifiers = 0;
    float deltaX = 0.0f, deltaY = 0.0f;
    int32_t key = 0;    // virtual-key code
    int32_t count = 1;  // ticks
    std::string text;   // text, png file, eval expression
};

// Parses the whole file; false with "NAME:LINE: what is wrong" for the first malformed line.
//   move X Y, down X Y [right], up X Y [right], drag X1 Y1 X2 Y2 [right]; each may end with
//     modifier words (shift, alt, ctrl, cmd), sent with setModifiers before the event
//   wheel X Y DY [DX] [modifiers]
//   key NAME [modifiers]       NAME as the editor names keys: return, escape, A, 7, f1 ...
//   text STRING                the rest of the line; \n \r \t \\ and \xHH are escapes
//   tick [N]                   N idle steps of 1/60 s (1 to 1000000, default 1)
//   png FILE                   the bitmap now, as a PNG; FILE is the rest of the line
//   eval EXPRESSION            the rest of the line, evaluated in the editor's VM
// A line whose first word starts with # is a comment, and so is the rest of a line from a word
// starting with #, except in the rest-of-line argument of text, png and eval.
bool parseEditorEvents(const std::string& name, const std::string& content, std::vector<EditorEvent>* events,
                       std::string* error);

}  // namespace vexo::host
