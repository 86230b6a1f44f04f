// The GUI script's source handling before compilation: the dialect lint and the joiner that
// expands `#include "name"` lines into one unit with line directives.
#pragma once

#include <string>
#include <vector>

namespace guipack {

struct SourceProblem {
    std::string file;  // the file's path as given to the joiner, or the lint's name
    int line = 0;      // 1-based
    int column = 0;    // 1-based
    std::string message;
};

// Problems of one source text: `<-` (no operator in the dialect: `x <- 1` compiles as the
// comparison `x < -1`), the word `local` (no keyword: locals are declared with `var`), a `#`
// that is not an include line (it would start a line directive), and unterminated comments or
// strings. Strings and comments are skipped.
std::vector<SourceProblem> lintSource(const std::string& text, const std::string& name);

// The include line's target, or false when the line is no include line. An include line is
// `#include "name"` alone on its line, with blanks around.
bool parseIncludeLine(const std::string& line, std::string& target);

struct JoinedSource {
    std::string text;                // one compilation unit
    std::vector<std::string> files;  // every file read, the main one first
    std::vector<std::string> names;  // the source name of each file, in the same order
};

// Reads `mainPath` and, in place of each include line, the file `name` + ".nut" next to the
// including file, framed by line directives: the included text is recorded under `name`, the
// lines after it under the including file's name again. The main file's name is its base name
// without extension (the compiler is given it as the unit's name). Every file is linted; any
// problem, a missing file or an include cycle fails the join.
bool joinSources(const std::string& mainPath, JoinedSource& out, std::vector<SourceProblem>& problems);

}  // namespace guipack
