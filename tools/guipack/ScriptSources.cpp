// Lint and include joining of the GUI script sources, with the parts of a unit.
#include "ScriptSources.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace guipack {

namespace {

// Lints script sources for dialect mistakes and expands their include lines recursively into one
// text, with line directives that keep errors traceable. Joining starts at the main file: a file
// is read, recorded, linted and copied line by line, and an include line gives way to a directive,
// the target's text and a directive that resumes the includer. Lint and joiner use the same
// include-line parser, so they agree on what such a line is. Problems gather in one list, and a
// bad include does not stop the lines after it. The recorded files later turn a source name and
// line back into a file.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Walks a text keeping line and column of the position.
struct Cursor {
    const std::string& text;
    size_t pos = 0;
    int line = 1;
    int column = 1;

    bool atEnd() const { return pos >= text.size(); }
    char peek(size_t ahead = 0) const { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }
    // Call it only before the end, or pos runs past the text. Columns count bytes, so a tab is one
    // column.
    void advance() {
        if (text[pos] == '\n') {
            line++;
            column = 1;
        } else {
            column++;
        }
        pos++;
    }
};

// Gives the whole line around pos, without its newline. In "ab\n#x" with pos 3, the search back
// from 2 finds the newline there, so the line starts at 3. Position 0 is handled apart because pos
// - 1 would wrap around.
std::string lineAt(const std::string& text, size_t pos) {
    size_t start = text.rfind('\n', pos == 0 ? 0 : pos - 1);
    start = (start == std::string::npos || pos == 0) ? 0 : start + 1;
    size_t end = text.find('\n', pos);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// `target` is set before the last checks, so use it only when the result is not None. An empty
// name, a backslash in the name or text after the closing quote, even a comment, makes the line
// None.
IncludeKind parseIncludeLine(const std::string& line, std::string& target) {
    size_t i = 0;
    auto blanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
    };
    // Moves i only on a match, so after a failed try for #include, #part is tried at the same
    // place.
    auto word = [&](const std::string& w) {
        if (line.compare(i, w.size(), w) != 0) return false;
        i += w.size();
        return true;
    };
    blanks();
    const IncludeKind kind = word("#include") ? IncludeKind::Unit
                             : word("#part")  ? IncludeKind::Part
                                              : IncludeKind::None;
    if (kind == IncludeKind::None) return kind;
    blanks();
    if (i >= line.size() || line[i] != '"') return IncludeKind::None;
    const size_t close = line.find('"', i + 1);
    if (close == std::string::npos || close == i + 1) return IncludeKind::None;
    target = line.substr(i + 1, close - i - 1);
    if (target.find('\\') != std::string::npos) return IncludeKind::None;
    i = close + 1;
    blanks();
    return i == line.size() ? kind : IncludeKind::None;
}

// Makes one pass, choosing a case by the character at the cursor. Comments and strings are
// consumed whole, so their contents never reach the checks for '<-', '#' and `local`.
std::vector<SourceProblem> lintSource(const std::string& text, const std::string& name) {
    std::vector<SourceProblem> problems;
    Cursor c{text};
    auto report = [&](int line, int column, const std::string& message) {
        problems.push_back(SourceProblem{name, line, column, message});
    };
    while (!c.atEnd()) {
        const char ch = c.peek();
        // Kept because the cases move the cursor: an unterminated string or comment is reported
        // where it opens.
        const int line = c.line, column = c.column;
        if (ch == '/' && c.peek(1) == '/') {
            while (!c.atEnd() && c.peek() != '\n') c.advance();
        } else if (ch == '/' && c.peek(1) == '*') {
            c.advance();
            c.advance();
            while (!c.atEnd() && !(c.peek() == '*' && c.peek(1) == '/')) c.advance();
            if (c.atEnd()) {
                report(line, column, "unterminated comment");
                break;
            }
            c.advance();
            c.advance();
        } else if (ch == '@' && c.peek(1) == '"') {
            // Verbatim string: "" stands for a quote, newlines are part of it.
            c.advance();
            c.advance();
            for (;;) {
                if (c.atEnd()) {
                    report(line, column, "unterminated string");
                    return problems;
                }
                // The doubled quote must be tried first, or @"a""b" would end after the a.
                if (c.peek() == '"' && c.peek(1) == '"') {
                    c.advance();
                    c.advance();
                } else if (c.peek() == '"') {
                    c.advance();
                    break;
                } else {
                    c.advance();
                }
            }
        } else if (ch == '"' || ch == '\'') {
            c.advance();
            for (;;) {
                if (c.atEnd() || c.peek() == '\n') {
                    report(line, column, "unterminated string");
                    break;
                }
                // Takes the backslash and the next character together, so an escaped quote does
                // not end the string and an escaped newline is accepted.
                if (c.peek() == '\\' && c.pos + 1 < text.size()) {
                    c.advance();
                    c.advance();
                } else if (c.peek() == ch) {
                    c.advance();
                    break;
                } else {
                    c.advance();
                }
            }
        } else if (ch == '<' && c.peek(1) == '-') {
            report(line, column, "'<-' is no operator here (it compiles as '< -'): make new slots with ':='");
            c.advance();
            c.advance();
        } else if (ch == '#') {
            std::string target;
            // Judges the whole line, not just the text from '#', so an include with code before it
            // is reported too.
            if (parseIncludeLine(lineAt(text, c.pos), target) == IncludeKind::None) {
                report(line, column, "'#' starts a line directive: write comments with // or /* */");
            }
            while (!c.atEnd() && c.peek() != '\n') c.advance();
        } else if (isIdentStart(ch)) {
            std::string word;
            while (!c.atEnd() && isIdentChar(c.peek())) {
                word += c.peek();
                c.advance();
            }
            if (word == "local")
                report(line, column, "'local' is no keyword here: declare locals with 'var'");
        } else if (std::isdigit(static_cast<unsigned char>(ch))) {
            // Numbers, so that 0x1e or 1e5 never read as identifiers.
            while (!c.atEnd() && (isIdentChar(c.peek()) || c.peek() == '.')) c.advance();
        } else {
            c.advance();
        }
    }
    return problems;
}

namespace {

// An empty file succeeds with empty text: copying nothing marks the string stream as failed, not
// `in`, which is the stream tested.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return static_cast<bool>(in) || in.eof();
}

// A final newline adds no extra line: "a\nb\n" and "a\nb" both give two lines, and an empty text
// gives none. A '\r' stays on its line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string baseNameWithoutExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// "a/b/../c.nut" and "a/c.nut" are one file, for the cycle check and in messages.
std::string normalised(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
}

std::string lineDirective(int line, const std::string& name) {
    return "#line " + std::to_string(line) + " \"" + name + "\"\n";
}

struct Joiner {
    JoinedSource& out;
    std::vector<SourceProblem>& problems;
    std::vector<std::string> stack;  // files being joined, for cycle detection

    void problem(const std::string& path, int line, const std::string& message) {
        problems.push_back(SourceProblem{path, line, line > 0 ? 1 : 0, message});
    }

    // Joins the file at `path` under source name `name`, its line 1 numbered `firstLine`. A part
    // (`isPart`) is a piece of the unit `name`.
    bool join(const std::string& rawPath, const std::string& name, int firstLine, bool isPart) {
        const std::string path = normalised(rawPath);
        // Only files still open count, so two files may include the same third one, whose text is
        // then joined twice.
        for (const std::string& open : stack) {
            if (open == path) {
                problem(path, 0, "include cycle");
                return false;
            }
        }
        std::string text;
        if (!readFile(path, text)) {
            problem(path, 0, "cannot read the file");
            return false;
        }
        const std::vector<std::string> lines = splitLines(text);
        // Recorded before its includes are joined, so the main file stays at the front, where the
        // caller looks for the unit's name.
        out.files.push_back(SourceFile{path, name, firstLine, static_cast<int>(lines.size())});
        const std::vector<SourceProblem> lint = lintSource(text, path);
        problems.insert(problems.end(), lint.begin(), lint.end());
        bool ok = lint.empty();
        // With 999 lines the first part takes 1001 to 1999, and 2000 stays free for an error just
        // past its end. One more line would use up that number.
        if (isPart && lines.size() >= static_cast<size_t>(kPartLines)) {
            problem(path, 0,
                    "a part stays under " + std::to_string(kPartLines) +
                        " lines (its line numbers are a block of the unit's): split it");
            ok = false;
        }
        stack.push_back(path);
        const int offset = firstLine - 1;
        int parts = 0;
        for (size_t i = 0; i < lines.size(); i++) {
            const int number = static_cast<int>(i) + 1;
            std::string target;
            const IncludeKind kind = parseIncludeLine(lines[i], target);
            if (kind == IncludeKind::None) {
                out.text += lines[i];
                // The last line gets a newline even if the file had none, so a directive after it
                // starts on its own line.
                out.text += '\n';
                continue;
            }
            const std::string targetPath = directoryOf(path) + "/" + target + ".nut";
            // The include line itself becomes the directive that starts the included file.
            if (kind == IncludeKind::Unit) {
                out.text += lineDirective(1, target);
                if (!join(targetPath, target, 1, false)) ok = false;
            } else if (isPart) {
                problem(path, number, "a part holds no parts: name it in its unit");
                ok = false;
            } else {
                const int partFirstLine = ++parts * kPartLines + 1;
                out.text += lineDirective(partFirstLine, name);
                if (!join(targetPath, name, partFirstLine, true)) ok = false;
            }
            out.text += lineDirective(offset + number + 1, name);
        }
        // Checked after the loop, once it is known whether the unit has parts; without them it may
        // be longer.
        if (parts > 0 && lines.size() >= static_cast<size_t>(kPartLines)) {
            problem(path, 0,
                    "a unit with parts stays under " + std::to_string(kPartLines) +
                        " lines (its own line numbers would run into its first part's)");
            ok = false;
        }
        // The early returns above come before the push, so push and pop stay paired.
        stack.pop_back();
        return ok;
    }
};

}  // namespace

// Gives the first match in recorded order. The pointer leads into `files`, so it holds only while
// that vector is unchanged.
const SourceFile* JoinedSource::locate(const std::string& name, int line) const {
    // One line past a file's end counts as its own: the compiler reports an unfinished
    // construct there. The blocks of line numbers leave that line free.
    for (const SourceFile& f : files) {
        if (f.name == name && line >= f.firstLine && line <= f.firstLine + f.lineCount) return &f;
    }
    return nullptr;
}

// Clears `out` but only appends to `problems`. After a failed join, `out` keeps what was joined up
// to then.
bool joinSources(const std::string& mainPath, JoinedSource& out, std::vector<SourceProblem>& problems) {
    out = JoinedSource{};
    Joiner joiner{out, problems, {}};
    return joiner.join(mainPath, baseNameWithoutExtension(mainPath), 1, false);
}

}  // namespace guipack
