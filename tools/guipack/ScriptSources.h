// The GUI script's source handling before compilation: the dialect lint and the joiner that
// expands `#include "name"` and `#part "name"` lines into one unit with line directives.
#pragma once

#include <string>
#include <vector>

namespace guipack {

struct SourceProblem {
    std::string file;  // the file's path as the joiner reached it, or the lint's name
    int line = 0;      // 1-based
    int column = 0;    // 1-based
    std::string message;
};

// Problems of one source text: `<-` (no operator in the dialect: `x <- 1` compiles as the
// comparison `x < -1`), the word `local` (no keyword: locals are declared with `var`), a `#`
// that is not an include or part line (it would start a line directive), and unterminated
// comments or strings. Strings and comments are skipped.
std::vector<SourceProblem> lintSource(const std::string& text, const std::string& name);

enum class IncludeKind {
    None,  // no include line
    Unit,  // `#include "name"`: a unit of its own, recorded under `name`
    Part,  // `#part "name"`: a piece of the including unit, recorded under the unit's name
};

// The kind of an include line and its target. An include line is `#include "name"` or
// `#part "name"` alone on its line, with blanks around.
IncludeKind parseIncludeLine(const std::string& line, std::string& target);

// A part's lines are numbered in a block of their own under the unit's source name, so that a
// line number still names one file: line L of the unit's k-th part is line k * kPartLines + L.
// A unit with parts, and every part, stays below kPartLines lines.
constexpr int kPartLines = 1000;

struct SourceFile {
    std::string path;   // as read, lexically normalised
    std::string name;   // the source name its functions record
    int firstLine = 1;  // the number its line 1 has under that name
    int lineCount = 0;
};

struct JoinedSource {
    std::string text;               // one compilation unit
    std::vector<SourceFile> files;  // every file read, in the order met, the main one first

    // The file that holds line `line` of source name `name`, or null.
    const SourceFile* locate(const std::string& name, int line) const;
};

// Reads `mainPath` and joins it into one unit. In place of an include line it puts the file
// `name` + ".nut" next to the including file, framed by line directives: an included unit's text
// is recorded under `name`, a part's under the including unit's name in the part's block of line
// numbers, and the lines after it under the including unit's name and numbers again. The main
// file's name is its base name without extension (the compiler is given it as the unit's name).
// Every file is linted; any problem, a missing file, an include cycle, a part holding parts or a
// file too long for its block of line numbers fails the join.
bool joinSources(const std::string& mainPath, JoinedSource& out, std::vector<SourceProblem>& problems);

}  // namespace guipack
