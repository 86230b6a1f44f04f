// Lint and include joining of the GUI script sources.
#include "ScriptSources.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace guipack {

namespace {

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

std::string lineAt(const std::string& text, size_t pos) {
    size_t start = text.rfind('\n', pos == 0 ? 0 : pos - 1);
    start = (start == std::string::npos || pos == 0) ? 0 : start + 1;
    size_t end = text.find('\n', pos);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

bool parseIncludeLine(const std::string& line, std::string& target) {
    size_t i = 0;
    auto blanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
    };
    blanks();
    static const std::string directive = "#include";
    if (line.compare(i, directive.size(), directive) != 0) return false;
    i += directive.size();
    blanks();
    if (i >= line.size() || line[i] != '"') return false;
    const size_t close = line.find('"', i + 1);
    if (close == std::string::npos || close == i + 1) return false;
    target = line.substr(i + 1, close - i - 1);
    if (target.find('\\') != std::string::npos) return false;
    i = close + 1;
    blanks();
    return i == line.size();
}

std::vector<SourceProblem> lintSource(const std::string& text, const std::string& name) {
    std::vector<SourceProblem> problems;
    Cursor c{text};
    auto report = [&](int line, int column, const std::string& message) {
        problems.push_back(SourceProblem{name, line, column, message});
    };
    while (!c.atEnd()) {
        const char ch = c.peek();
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
            if (!parseIncludeLine(lineAt(text, c.pos), target)) {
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

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return static_cast<bool>(in) || in.eof();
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

struct Joiner {
    JoinedSource& out;
    std::vector<SourceProblem>& problems;
    std::vector<std::string> stack;  // files being joined, for cycle detection

    bool join(const std::string& path, const std::string& name) {
        for (const std::string& open : stack) {
            if (open == path) {
                problems.push_back(SourceProblem{path, 0, 0, "include cycle"});
                return false;
            }
        }
        std::string text;
        if (!readFile(path, text)) {
            problems.push_back(SourceProblem{path, 0, 0, "cannot read the file"});
            return false;
        }
        out.files.push_back(path);
        out.names.push_back(name);
        const std::vector<SourceProblem> lint = lintSource(text, path);
        problems.insert(problems.end(), lint.begin(), lint.end());
        stack.push_back(path);
        bool ok = lint.empty();
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            number++;
            std::string target;
            if (!parseIncludeLine(line, target)) {
                out.text += line;
                out.text += '\n';
                continue;
            }
            // The include line itself becomes the directive that starts the included file.
            out.text += "#line 1 \"" + target + "\"\n";
            if (!join(directoryOf(path) + "/" + target + ".nut", target)) ok = false;
            out.text += "#line " + std::to_string(number + 1) + " \"" + name + "\"\n";
        }
        stack.pop_back();
        return ok;
    }
};

}  // namespace

bool joinSources(const std::string& mainPath, JoinedSource& out, std::vector<SourceProblem>& problems) {
    out = JoinedSource{};
    Joiner joiner{out, problems, {}};
    return joiner.join(mainPath, baseNameWithoutExtension(mainPath));
}

}  // namespace guipack
