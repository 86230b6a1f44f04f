// Parsing the editor harness's events file, strictly: a line that is not exactly one of the
// events is refused with its number, before any event runs.
#include "EditorEvents.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "vexo/VirtualKeyNames.h"

namespace vexo::host {
namespace {

// Turns the text of an events file into a list of EditorEvent values, stopping at the first line
// that does not fit. parseEditorEvents splits and numbers the lines; parseLine picks the event by
// its first word, fills it through the small word parsers and appends it only once the whole line
// is accepted. After a failure the list still holds the events of the earlier lines, so a caller
// must go by the return value.
constexpr long kMaxCoordinate = 1000000;
constexpr long kMaxTicks = 1000000;

bool parseInteger(const std::string& word, long min, long max, int32_t* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow through errno and never resets it, so an old value would refuse a
    // good number.
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    // A leftover character refuses words such as 12px, and the range is checked while the value is
    // still a long, before it is narrowed.
    if (*end || errno || v < min || v > max) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// Plain decimal numbers only: no hexadecimal, no nan or infinities.
bool parseFloat(const std::string& word, float* out) {
    // strtod by itself would accept 0x10, nan and inf, so the characters are checked first.
    if (word.empty() || word.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // 1e999 passes the character check but converts to infinity, and is refused here.
    if (*end || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
    *out = static_cast<float>(v);
    return true;
}

// Zero means "not a modifier", which parseLine also uses to tell a wheel's DX from a modifier
// word.
int32_t modifierBit(const std::string& word) {
    if (word == "shift") return kModifierShift;
    if (word == "alt") return kModifierAlt;
    if (word == "ctrl") return kModifierCtrl;
    if (word == "cmd") return kModifierCmd;
    return 0;
}

// The trailing words of a pointer or key event: an optional "right" where a button is allowed,
// then modifier words.
bool parseTrailing(const std::vector<std::string>& words, size_t from, bool buttonAllowed, EditorEvent* e) {
    for (size_t i = from; i < words.size(); ++i) {
        // Only the first trailing word may name the button: "down 5 5 right shift" is accepted,
        // "down 5 5 shift right" is not.
        if (buttonAllowed && i == from && words[i] == "right") {
            e->buttons = kButtonRight;
            continue;
        }
        const int32_t bit = modifierBit(words[i]);
        if (!bit) return false;
        e->modifiers |= bit;
    }
    return true;
}

bool parseEscapes(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            *out += in[i];
            continue;
        }
        // A lone backslash at the end of the text has nothing to escape and is refused.
        if (++i >= in.size()) return false;
        switch (in[i]) {
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case '\\': *out += '\\'; break;
            case 'x': {
                // Here i is at the x, so both digits must lie at i + 1 and i + 2.
                if (i + 2 >= in.size()) return false;
                const std::string hex = in.substr(i + 1, 2);
                // Checked before strtol, which would also take a sign or a space, as in \x+4.
                if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
                // Each escape gives one byte, so a character outside ASCII takes several, as
                // \xC3\xA9 does for one accented letter in UTF-8.
                const char c = static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
                if (c == 0) return false;  // the script's texts end at a NUL
                *out += c;
                i += 2;
                break;
            }
            default: return false;
        }
    }
    return true;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    // A string of blanks alone has no first character to keep, and substr would throw on npos.
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// What each event takes, for the message about a line that does not fit it.
const char* usageOf(const std::string& word) {
    // A word without an entry here is an unknown event. One added here also needs its own branch
    // in parseLine, whose last else treats whatever remains as tick.
    if (word == "move") return "move X Y [modifiers]";
    if (word == "down") return "down X Y [right] [modifiers]";
    if (word == "up") return "up X Y [right] [modifiers]";
    if (word == "drag") return "drag X1 Y1 X2 Y2 [right] [modifiers]";
    if (word == "wheel") return "wheel X Y DY [DX] [modifiers]";
    if (word == "key") return "key NAME [modifiers]";
    if (word == "text") return "text STRING";
    if (word == "tick") return "tick [N], N from 1 to 1000000";
    if (word == "png") return "png FILE";
    if (word == "eval") return "eval EXPRESSION";
    return nullptr;
}

// One line; false with the reason.
bool parseLine(const std::string& line, int number, std::vector<EditorEvent>* events, std::string* why) {
    const std::string content = trim(line);
    if (content.empty() || content[0] == '#') return true;
    const size_t cut = content.find_first_of(" \t");
    const std::string word = content.substr(0, cut);
    const std::string rest = cut == std::string::npos ? "" : trim(content.substr(cut));
    const char* usage = usageOf(word);
    if (!usage) {
        *why = "unknown event '" + word + "'";
        return false;
    }
    *why = std::string("expected: ") + usage;

    EditorEvent e{};
    e.line = number;
    // These are handled before the split into words, so inner spaces and # stay part of the
    // argument.
    if (word == "text" || word == "png" || word == "eval") {
        if (rest.empty()) return false;
        e.kind = word == "text"  ? EditorEvent::Kind::Text
                 : word == "png" ? EditorEvent::Kind::Png
                                 : EditorEvent::Kind::Eval;
        if (e.kind == EditorEvent::Kind::Text) {
            if (!parseEscapes(rest, &e.text)) {
                *why = "bad escape in text (\\n \\r \\t \\\\ \\xHH)";
                return false;
            }
        } else {
            e.text = rest;
        }
        events->push_back(e);
        return true;
    }

    std::vector<std::string> words;
    std::istringstream split(rest);
    for (std::string w; split >> w;) {
        // "move 10 20 # shift" therefore leaves two words and no modifier.
        if (w[0] == '#') break;  // a comment to the end of the line
        words.push_back(w);
    }
    // Fills x, y, x2, y2 in that order from the first n words; n may be at most 4, the size of
    // targets.
    auto coordinates = [&](size_t n) {
        if (words.size() < n) return false;
        int32_t* targets[] = {&e.x, &e.y, &e.x2, &e.y2};
        for (size_t i = 0; i < n; ++i)
            if (!parseInteger(words[i], -kMaxCoordinate, kMaxCoordinate, targets[i])) return false;
        return true;
    };

    if (word == "move" || word == "down" || word == "up") {
        e.kind = word == "move"   ? EditorEvent::Kind::Move
                 : word == "down" ? EditorEvent::Kind::Down
                                  : EditorEvent::Kind::Up;
        if (!coordinates(2) || !parseTrailing(words, 2, word != "move", &e)) return false;
    } else if (word == "drag") {
        e.kind = EditorEvent::Kind::Drag;
        if (!coordinates(4) || !parseTrailing(words, 4, true, &e)) return false;
    } else if (word == "wheel") {
        e.kind = EditorEvent::Kind::Wheel;
        if (!coordinates(2) || words.size() < 3 || !parseFloat(words[2], &e.deltaY)) return false;
        size_t from = 3;
        // DX is optional: in "wheel 10 20 -1 shift" the fourth word is a modifier and deltaX stays
        // 0, while "wheel 10 20 -1 0.5 shift" sets deltaX to 0.5 and reads modifiers from the
        // fifth word.
        if (words.size() > 3 && !modifierBit(words[3])) {
            if (!parseFloat(words[3], &e.deltaX)) return false;
            from = 4;
        }
        if (!parseTrailing(words, from, false, &e)) return false;
    } else if (word == "key") {
        e.kind = EditorEvent::Kind::Key;
        if (words.empty()) return false;
        e.key = virtualKeyCode(words[0].c_str());
        if (e.key <= 0) {
            *why = "unknown key name '" + words[0] +
                   "' (names as the editor gives them: return, escape, A, 7, f1 ...)";
            return false;
        }
        if (!parseTrailing(words, 1, false, &e)) return false;
    } else {  // tick
        e.kind = EditorEvent::Kind::Tick;
        // A bare tick keeps the default count of 1; "tick 0" is refused.
        if (words.size() > 1 || (words.size() == 1 && !parseInteger(words[0], 1, kMaxTicks, &e.count)))
            return false;
    }
    events->push_back(e);
    return true;
}

}  // namespace

bool parseEditorEvents(const std::string& name, const std::string& content, std::vector<EditorEvent>* events,
                       std::string* error) {
    events->clear();
    std::istringstream lines(content);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Blank and comment lines count too, so the number matches what a text editor shows.
        ++number;
        // getline leaves the carriage return of a CRLF ending, which would otherwise end up in a
        // png name or an expression.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string why;
        // The number parsers work on C strings and would stop at a NUL, accepting a word whose
        // remainder was never looked at.
        if (line.find('\0') != std::string::npos) {
            *error = name + ":" + std::to_string(number) + ": a NUL byte in the line";
            return false;
        }
        if (!parseLine(line, number, events, &why)) {
            *error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace vexo::host
