// Regular-expression engine of the string library: a small backtracking-free matcher with stock semantics.
#include <cstring>
#include <new>
#include <vector>

#include "sqstdstring.h"

namespace {

// Node kinds above every char value; a node whose kind is below them matches that char.
enum RexOp {
    // Starting at 257 leaves the type field free to hold a literal char directly, so a literal
    // needs no other storage.
    OP_GREEDY = 256 + 1,
    OP_OR,
    OP_EXPR,       // capturing group
    OP_NOCAPEXPR,  // (?: )
    OP_DOT,
    OP_CLASS,
    OP_CCLASS,  // escape class such as \d
    OP_NCLASS,
    OP_RANGE,
    OP_EOL,
    OP_BOL,
    OP_WB  // \b or \B (left holds the letter)
};

// Links are indices into SQRex::_nodes, with -1 for none, so they stay valid when the vector
// grows. next is the following element in a sequence or class. left and right depend on the type:
// a group holds its first child and capture number, a quantifier its operand and packed limits, a
// range its two bounds.
struct RexNode {
    int type;
    int left;
    int right;
    int next;
};

// Character tests of the "C" locale, whatever locale the process has set.
bool c_isdigit(int c) { return c >= '0' && c <= '9'; }
bool c_islower(int c) { return c >= 'a' && c <= 'z'; }
bool c_isupper(int c) { return c >= 'A' && c <= 'Z'; }
bool c_isalpha(int c) { return c_islower(c) || c_isupper(c); }
bool c_isalnum(int c) { return c_isalpha(c) || c_isdigit(c); }
// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool c_isspace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool c_isxdigit(int c) { return c_isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool c_iscntrl(int c) { return (c >= 0 && c < 0x20) || c == 0x7F; }
bool c_isprint(int c) { return c >= 0x20 && c < 0x7F; }
bool c_ispunct(int c) { return c_isprint(c) && c != ' ' && !c_isalnum(c); }

// Script chars are signed bytes; classification looks at the byte value.
int uc(SQChar c) { return (unsigned char)c; }

}  // namespace

// Holds the compiled pattern together with the working state of the current match. Matching writes
// to it, so one object must not serve two matches at the same time.
struct SQRex {
    // One past the last char of the text being matched; together with _bol it bounds every read.
    const SQChar* _eol = nullptr;
    const SQChar* _bol = nullptr;
    // Read position in the pattern, used only while compiling.
    const SQChar* _p = nullptr;
    int _first = -1;
    std::vector<RexNode> _nodes;
    // One entry per capture; begin points into the text the caller passed, which must outlive any
    // use of it.
    std::vector<SQRexMatch> _matches;
    // Number of capturing groups, including the implicit one around the whole pattern.
    int _nsubexpr = 0;
    // Number of the next group allowed to record a capture during a match.
    int _currsubexp = 0;
    int _depth = 0;
    int _mdepth = 0;
    // Where the compile error message goes; may be null.
    const SQChar** _error = nullptr;
};

namespace {

int newnode(SQRex* exp, int type) {
    RexNode n;
    n.type = type;
    n.next = n.right = n.left = -1;
    // Groups are numbered when their node is created, that is, in the order of their opening
    // parentheses.
    if (type == OP_EXPR) n.right = exp->_nsubexpr++;
    // This may reallocate the vector, so code that creates nodes must hold indices and never
    // references across the call.
    exp->_nodes.push_back(n);
    return (int)exp->_nodes.size() - 1;
}

// Unwinds the recursive parser; sqstd_rex_compile catches it, so it never reaches a caller of the
// library.
struct RexCompileError {};

[[noreturn]] void rex_error(SQRex* exp, const SQChar* error) {
    if (exp->_error) *exp->_error = error;
    throw RexCompileError();
}

void expect(SQRex* exp, int n) {
    if (*exp->_p != n) rex_error(exp, _SC("expected paren"));
    exp->_p++;
}

// Reads the upper bound of a class range. An escaped char without a special meaning stands for
// itself, so \] gives the bracket.
SQChar escapechar(SQRex* exp) {
    if (*exp->_p == '\\') {
        exp->_p++;
        switch (*exp->_p) {
            case 'v': exp->_p++; return '\v';
            case 'n': exp->_p++; return '\n';
            case 't': exp->_p++; return '\t';
            case 'r': exp->_p++; return '\r';
            case 'f': exp->_p++; return '\f';
            case '\0': rex_error(exp, _SC("letter expected"));
            default: return (*exp->_p++);
        }
    } else if (!c_isprint(uc(*exp->_p))) {
        rex_error(exp, _SC("letter expected"));
    }
    return (*exp->_p++);
}

int charclass(SQRex* exp, int classid) {
    int n = newnode(exp, OP_CCLASS);
    exp->_nodes[n].left = classid;
    return n;
}

// Parses one literal or escape. isclass is true inside square brackets, where \b and \B are the
// plain letters instead of word boundaries.
int charnode(SQRex* exp, bool isclass) {
    if (*exp->_p == '\\') {
        exp->_p++;
        switch (*exp->_p) {
            case 'n': exp->_p++; return newnode(exp, '\n');
            case 't': exp->_p++; return newnode(exp, '\t');
            case 'r': exp->_p++; return newnode(exp, '\r');
            case 'f': exp->_p++; return newnode(exp, '\f');
            case 'v': exp->_p++; return newnode(exp, '\v');
            case 'a':
            case 'A':
            case 'w':
            case 'W':
            case 's':
            case 'S':
            case 'd':
            case 'D':
            case 'x':
            case 'X':
            case 'c':
            case 'C':
            case 'p':
            case 'P':
            case 'l':
            case 'u': {
                SQChar t = *exp->_p;
                exp->_p++;
                return charclass(exp, t);
            }
            case 'b':
            case 'B':
                if (!isclass) {
                    int node = newnode(exp, OP_WB);
                    exp->_nodes[node].left = *exp->_p;
                    exp->_p++;
                    return node;
                }
                [[fallthrough]];
            default: {
                // A pattern may not end in a lone backslash.
                if (*exp->_p == '\0') rex_error(exp, _SC("letter expected"));
                SQChar t = *exp->_p;
                exp->_p++;
                return newnode(exp, t);
            }
        }
    } else if (!c_isprint(uc(*exp->_p))) {
        rex_error(exp, _SC("letter expected"));
    }
    SQChar t = *exp->_p;
    exp->_p++;
    return newnode(exp, t);
}

// Builds a class node whose left heads a chain of members. first holds a single char not yet
// linked, because a following '-' may turn it into the start of a range. For [a-z0], a becomes the
// lower bound of a range node, and 0 is linked after it.
int rexclass(SQRex* exp) {
    int ret;
    int first = -1, chain;
    if (*exp->_p == '^') {
        ret = newnode(exp, OP_NCLASS);
        exp->_p++;
    } else {
        ret = newnode(exp, OP_CLASS);
    }
    if (*exp->_p == ']') rex_error(exp, _SC("empty class"));
    chain = ret;
    // A class that is never closed does not run off the pattern: the parsers called below reject
    // the NUL.
    while (*exp->_p != ']') {
        if (*exp->_p == '-' && first != -1) {
            if (*exp->_p++ == ']') rex_error(exp, _SC("unfinished range"));
            int r = newnode(exp, OP_RANGE);
            // Stock compares the node index, not the char, against the range end.
            if (first > *exp->_p) rex_error(exp, _SC("invalid range"));
            if (exp->_nodes[first].type == OP_CCLASS)
                rex_error(exp, _SC("cannot use character classes in ranges"));
            // A literal's type is its char value, so it serves directly as the lower bound. The
            // literal node itself is never linked.
            exp->_nodes[r].left = exp->_nodes[first].type;
            int t = escapechar(exp);
            exp->_nodes[r].right = t;
            exp->_nodes[chain].next = r;
            chain = r;
            first = -1;
        } else {
            // Another member has arrived, so the pending one was no range start and joins the
            // chain.
            if (first != -1) {
                exp->_nodes[chain].next = first;
                chain = first;
            }
            first = charnode(exp, true);
        }
    }
    if (first != -1) {
        exp->_nodes[chain].next = first;
        chain = first;
    }
    // The chain was built on next for convenience. It moves to left because next must be free to
    // link the class to the element after it.
    exp->_nodes[ret].left = exp->_nodes[ret].next;
    exp->_nodes[ret].next = -1;
    return ret;
}

// The caller has checked that the current char is a digit. "12" gives 1, then 1*10+2 = 12. At most
// nine digits pass, so the result fits an int.
int parsenumber(SQRex* exp) {
    // 64-bit accumulator: the tenth digit is refused, but only after it has been added.
    long long ret = *exp->_p - '0';
    int positions = 10;
    exp->_p++;
    while (c_isdigit(uc(*exp->_p))) {
        ret = ret * 10 + (*exp->_p++ - '0');
        if (positions == 1000000000) rex_error(exp, _SC("overflow in numeric constant"));
        positions *= 10;
    }
    return (int)ret;
}

// Declared early because groups make element and rexlist call each other.
int rexlist(SQRex* exp);

// Parses one item, then an optional quantifier, which wraps the item in a greedy node.
int element(SQRex* exp) {
    int ret = -1;
    switch (*exp->_p) {
        case '(': {
            int expr;
            exp->_p++;
            if (*exp->_p == '?') {
                exp->_p++;
                expect(exp, ':');
                expr = newnode(exp, OP_NOCAPEXPR);
            } else {
                // Created before the content is parsed, so an outer group gets a lower number than
                // the groups inside it.
                expr = newnode(exp, OP_EXPR);
            }
            int newn = rexlist(exp);
            // Indexed afresh after the recursion, which may have moved the node storage.
            exp->_nodes[expr].left = newn;
            ret = expr;
            expect(exp, ')');
            break;
        }
        case '[':
            exp->_p++;
            ret = rexclass(exp);
            expect(exp, ']');
            break;
        case '$':
            exp->_p++;
            ret = newnode(exp, OP_EOL);
            break;
        case '.':
            exp->_p++;
            ret = newnode(exp, OP_DOT);
            break;
        default: ret = charnode(exp, false); break;
    }

    bool isgreedy = false;
    // Minimum and maximum count; a maximum of 0xFFFF means unbounded.
    unsigned short p0 = 0, p1 = 0;
    switch (*exp->_p) {
        case '*':
            p0 = 0;
            p1 = 0xFFFF;
            exp->_p++;
            isgreedy = true;
            break;
        case '+':
            p0 = 1;
            p1 = 0xFFFF;
            exp->_p++;
            isgreedy = true;
            break;
        case '?':
            p0 = 0;
            p1 = 1;
            exp->_p++;
            isgreedy = true;
            break;
        case '{':
            exp->_p++;
            if (!c_isdigit(uc(*exp->_p))) rex_error(exp, _SC("number expected"));
            p0 = (unsigned short)parsenumber(exp);
            switch (*exp->_p) {
                case '}':
                    p1 = p0;
                    exp->_p++;
                    break;
                case ',':
                    exp->_p++;
                    p1 = 0xFFFF;
                    // {2,} keeps the unbounded maximum, while {2,5} replaces it with 5.
                    if (c_isdigit(uc(*exp->_p))) p1 = (unsigned short)parsenumber(exp);
                    expect(exp, '}');
                    break;
                default: rex_error(exp, _SC(", or } expected"));
            }
            isgreedy = true;
            break;
    }
    if (isgreedy) {
        int nnode = newnode(exp, OP_GREEDY);
        exp->_nodes[nnode].left = ret;
        // Both limits share one int, minimum in the upper half: {2,5} gives 0x00020005 and + gives
        // 0x0001FFFF. matchnode_at unpacks them with masks.
        exp->_nodes[nnode].right = ((int)p0 << 16) | p1;
        ret = nnode;
    }
    return ret;
}

// A run of elements chained by `next`; built in a loop so long patterns need no deep recursion.
int sequence(SQRex* exp) {
    int first = element(exp), last = first;
    // '*' and '+' end the run because element has already consumed the one quantifier an item may
    // have. In "a**" the second star is left over, and sqstd_rex_compile rejects it.
    while (*exp->_p != '|' && *exp->_p != ')' && *exp->_p != '*' && *exp->_p != '+' && *exp->_p != '\0') {
        int nnode = element(exp);
        exp->_nodes[last].next = nnode;
        last = nnode;
    }
    return first;
}

// Groups and alternatives nest the compiler and the matcher; deeper patterns are refused.
constexpr int kMaxRexNesting = 1000;

// Parses an optional '^', a sequence and, after '|', the remaining alternatives by recursion, so
// a|b|c becomes a or (b or c). '^' is an anchor only here, at the start of an alternative;
// elsewhere it is a literal.
int rexlist(SQRex* exp) {
    int ret = -1, e;
    // Each group and each '|' adds a level. An error leaves the counter raised, which does no harm
    // since the whole object is then discarded.
    if (++exp->_depth > kMaxRexNesting) rex_error(exp, _SC("expression too complex"));
    if (*exp->_p == '^') {
        exp->_p++;
        ret = newnode(exp, OP_BOL);
    }
    e = sequence(exp);
    if (ret != -1)
        exp->_nodes[ret].next = e;
    else
        ret = e;
    if (*exp->_p == '|') {
        exp->_p++;
        int temp = newnode(exp, OP_OR);
        exp->_nodes[temp].left = ret;
        int tright = rexlist(exp);
        exp->_nodes[temp].right = tright;
        ret = temp;
    }
    exp->_depth--;
    return ret;
}

bool matchcclass(int cclass, SQChar ch) {
    int c = uc(ch);
    switch (cclass) {
        case 'a': return c_isalpha(c);
        case 'A': return !c_isalpha(c);
        case 'w': return c_isalnum(c) || c == '_';
        case 'W': return !c_isalnum(c) && c != '_';
        case 's': return c_isspace(c);
        case 'S': return !c_isspace(c);
        case 'd': return c_isdigit(c);
        case 'D': return !c_isdigit(c);
        case 'x': return c_isxdigit(c);
        case 'X': return !c_isxdigit(c);
        case 'c': return c_iscntrl(c);
        case 'C': return !c_iscntrl(c);
        case 'p': return c_ispunct(c);
        case 'P': return !c_ispunct(c);
        case 'l': return c_islower(c);
        case 'u': return c_isupper(c);
    }
    return false;
}

// True if one member of the chain accepts the char. Negation is left to matchnode_at, which
// compares the answer with the node type.
bool matchclass(SQRex* exp, const RexNode* node, SQChar c) {
    for (;;) {
        switch (node->type) {
            case OP_RANGE:
                if (c >= node->left && c <= node->right) return true;
                break;
            case OP_CCLASS:
                if (matchcclass(node->left, c)) return true;
                break;
            default:
                if (c == node->type) return true;
        }
        if (node->next == -1) return false;
        node = &exp->_nodes[node->next];
    }
}

// The char at str, or NUL beyond the end of the text.
SQChar at(const SQRex* exp, const SQChar* str) { return str < exp->_eol ? *str : '\0'; }

const SQChar* matchnode_at(SQRex* exp, const RexNode* node, const SQChar* str, const RexNode* next);

// Chains of quantifiers look ahead recursively; past this depth a branch counts as not matching,
// so no pattern can exhaust the native stack.
constexpr int kMaxMatchDepth = 2000;

// Returns the position after the matched part, or null for no match. next is what follows when the
// node itself has no successor; quantifiers use it for look-ahead.
const SQChar* matchnode(SQRex* exp, const RexNode* node, const SQChar* str, const RexNode* next) {
    if (exp->_mdepth >= kMaxMatchDepth) return nullptr;
    exp->_mdepth++;
    const SQChar* r = matchnode_at(exp, node, str, next);
    // The count must balance on each return, because neither sqstd_rex_match nor
    // sqstd_rex_searchrange resets it.
    exp->_mdepth--;
    return r;
}

// Matches this node alone and not the elements linked after it; groups, alternatives and sequences
// of nodes are walked by the group and OR cases.
const SQChar* matchnode_at(SQRex* exp, const RexNode* node, const SQChar* str, const RexNode* next) {
    int type = node->type;
    switch (type) {
        case OP_GREEDY: {
            const RexNode* greedystop = nullptr;
            int p0 = (node->right >> 16) & 0x0000FFFF, p1 = node->right & 0x0000FFFF, nmaches = 0;
            const SQChar *s = str, *good = str;
            // What follows a quantifier is its own successor or, at the end of a group, whatever
            // follows the group.
            if (node->next != -1)
                greedystop = &exp->_nodes[node->next];
            else
                greedystop = next;
            // The first test lets an unbounded count take one step past 0xFFFF, so the loop ends
            // after 65536 rounds at the latest.
            while (nmaches == 0xFFFF || nmaches < p1) {
                const SQChar* before = s;
                // A failed round ends the repetition, and good still holds the end of the last
                // successful one.
                if (!(s = matchnode(exp, &exp->_nodes[node->left], s, greedystop))) break;
                nmaches++;
                good = s;
                bool stopped = false;
                if (greedystop) {
                    // Stop as soon as what follows matches (unless it is an optional greedy itself).
                    if (greedystop->type != OP_GREEDY || ((greedystop->right >> 16) & 0x0000FFFF) != 0) {
                        // The following element may look ahead in turn, so it needs its own
                        // successor.
                        const RexNode* gnext = nullptr;
                        if (greedystop->next != -1)
                            gnext = &exp->_nodes[greedystop->next];
                        else if (next && next->next != -1)
                            gnext = &exp->_nodes[next->next];
                        const SQChar* stop = matchnode(exp, greedystop, s, gnext);
                        if (stop) {
                            stopped = true;
                            // With the follower matching, the loop stops once the count is within
                            // limits. "a.*b" on "aXbYb" therefore ends at the first b and matches
                            // "aXb"; the repeat is not extended later.
                            if (p0 == p1 && p0 == nmaches)
                                break;
                            else if (nmaches >= p0 && p1 == 0xFFFF)
                                break;
                            else if (nmaches >= p0 && nmaches <= p1)
                                break;
                        }
                    }
                }
                if (s >= exp->_eol) break;
                if (s == before) {
                    // A repetition that consumed nothing repeats identically: settle the count the
                    // loop would reach instead of spinning through up to 65536 identical rounds.
                    int limit = (p1 == 0xFFFF) ? 0x10000 : p1;
                    // If the follower already matches, the count only has to reach the minimum;
                    // otherwise it would run to the limit. An empty operand with {2,4} settles at
                    // 2 in the first case and at 4 in the second.
                    int target = stopped ? (nmaches > p0 ? nmaches : p0) : limit;
                    nmaches = target < limit ? target : limit;
                    break;
                }
            }
            // An unbounded maximum is tested on its own because the count may have reached 65536,
            // above 0xFFFF. Zero rounds with a minimum of 0 succeed and return the starting
            // position.
            if (p0 == p1 && p0 == nmaches)
                return good;
            else if (nmaches >= p0 && p1 == 0xFFFF)
                return good;
            else if (nmaches >= p0 && nmaches <= p1)
                return good;
            return nullptr;
        }
        // Tries the left chain, then the right one from the same position, and keeps the first
        // that matches completely. The choice is final: a failure later in the pattern does not
        // bring back the other alternative.
        case OP_OR: {
            const SQChar* asd = str;
            const RexNode* temp = &exp->_nodes[node->left];
            // Passing null as the follower means a quantifier at the end of an alternative has
            // nothing to look ahead to and repeats as often as it can.
            while ((asd = matchnode(exp, temp, asd, nullptr))) {
                if (temp->next != -1)
                    temp = &exp->_nodes[temp->next];
                else
                    return asd;
            }
            asd = str;
            temp = &exp->_nodes[node->right];
            while ((asd = matchnode(exp, temp, asd, nullptr))) {
                if (temp->next != -1)
                    temp = &exp->_nodes[temp->next];
                else
                    return asd;
            }
            return nullptr;
        }
        case OP_EXPR:
        case OP_NOCAPEXPR: {
            const RexNode* n = &exp->_nodes[node->left];
            const SQChar* cur = str;
            int capture = -1;
            // A group records only when its number is the next one due. For (a)+ on "aa" the first
            // round stores offset 0 and advances the counter, so the second round leaves that
            // capture alone.
            if (node->type != OP_NOCAPEXPR && node->right == exp->_currsubexp) {
                capture = exp->_currsubexp;
                exp->_matches[capture].begin = cur;
                exp->_currsubexp++;
            }
            int tempcap = exp->_currsubexp;
            for (;;) {
                // The last child gets the group's own follower, so look-ahead reaches past the
                // closing parenthesis.
                const RexNode* subnext = (n->next != -1) ? &exp->_nodes[n->next] : next;
                if (!(cur = matchnode(exp, n, cur, subnext))) {
                    // A failed group must not keep a start without an end, so its capture is
                    // emptied.
                    if (capture != -1) {
                        exp->_matches[capture].begin = 0;
                        exp->_matches[capture].len = 0;
                    }
                    return nullptr;
                }
                if (n->next == -1) break;
                n = &exp->_nodes[n->next];
            }
            exp->_currsubexp = tempcap;
            if (capture != -1) exp->_matches[capture].len = (SQInteger)(cur - exp->_matches[capture].begin);
            return cur;
        }
        case OP_WB: {
            // Stock test: true at the last char before a change between space and non-space.
            SQChar c = at(exp, str), c1 = at(exp, str + 1);
            // In "ab cd" \b holds at offsets 0, 1, 2 and 5. The char before str is read only when
            // str lies past the start of the text.
            bool boundary = (str == exp->_bol && !c_isspace(uc(c))) ||
                            (str == exp->_eol && str > exp->_bol && !c_isspace(uc(*(str - 1)))) ||
                            (!c_isspace(uc(c)) && c_isspace(uc(c1))) ||
                            (c_isspace(uc(c)) && !c_isspace(uc(c1)));
            // Both forms consume nothing: success returns str unchanged.
            if (boundary) return (node->left == 'b') ? str : nullptr;
            return (node->left == 'b') ? nullptr : str;
        }
        // Anchors refer to the bounds of the text or search range, not to line breaks inside it.
        case OP_BOL: return (str == exp->_bol) ? str : nullptr;
        case OP_EOL: return (str == exp->_eol) ? str : nullptr;
        case OP_DOT:
            // Nothing is consumed past the end of the text.
            if (str >= exp->_eol) return nullptr;
            return str + 1;
        case OP_NCLASS:
        case OP_CLASS: {
            if (str >= exp->_eol) return nullptr;
            bool in = matchclass(exp, &exp->_nodes[node->left], *str);
            // For [^a] on 'b' the member test is false and the type is not OP_CLASS, so the two
            // sides agree and the char is consumed.
            if (in == (type == OP_CLASS)) return str + 1;
            return nullptr;
        }
        case OP_CCLASS:
            if (str >= exp->_eol) return nullptr;
            if (matchcclass(node->left, *str)) return str + 1;
            return nullptr;
        default:
            if (str >= exp->_eol || *str != (SQChar)node->type) return nullptr;
            return str + 1;
    }
}

}  // namespace

// Returns null on failure and, if error is given, stores a message there. A returned object
// belongs to the caller and is released with sqstd_rex_free.
SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error) {
    SQRex* exp = new (std::nothrow) SQRex();
    if (!exp) {
        if (error) *error = _SC("out of memory");
        return nullptr;
    }
    exp->_p = pattern;
    exp->_nodes.reserve(strlen(pattern) + 1);
    exp->_error = error;
    // The whole pattern is wrapped in capture 0, which makes this node index 0.
    exp->_first = newnode(exp, OP_EXPR);
    try {
        int res = rexlist(exp);
        exp->_nodes[exp->_first].left = res;
        // Parsing stops at a char it cannot place, such as the unmatched parenthesis in "a)", so
        // anything left over is an error.
        if (*exp->_p != '\0') rex_error(exp, _SC("unexpected character"));
        exp->_matches.assign((size_t)exp->_nsubexpr, SQRexMatch{nullptr, 0});
    } catch (const RexCompileError&) {
        delete exp;
        return nullptr;
    } catch (const std::bad_alloc&) {
        if (error) *error = _SC("out of memory");
        delete exp;
        return nullptr;
    }
    return exp;
}

void sqstd_rex_free(SQRex* exp) { delete exp; }

// Succeeds only if the pattern covers the entire text: "ab" against "abc" ends at offset 2 and
// fails. text must be NUL-terminated.
SQBool sqstd_rex_match(SQRex* exp, const SQChar* text) {
    exp->_bol = text;
    exp->_eol = text + strlen(text);
    exp->_currsubexp = 0;
    const SQChar* res = matchnode(exp, &exp->_nodes[0], text, nullptr);
    if (res == nullptr || res != exp->_eol) return SQFalse;
    return SQTrue;
}

// Finds the first start in the half-open range at which the pattern matches. An empty range fails
// at once, even for a pattern that could match nothing.
SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                             const SQChar** out_begin, const SQChar** out_end) {
    const SQChar* cur = nullptr;
    if (text_begin >= text_end) return SQFalse;
    exp->_bol = text_begin;
    exp->_eol = text_end;
    do {
        // Each start is a fresh attempt, so capture numbering begins again at the whole-match
        // group.
        exp->_currsubexp = 0;
        cur = matchnode(exp, &exp->_nodes[exp->_first], text_begin, nullptr);
        text_begin++;
    } while (cur == nullptr && text_begin != text_end);
    if (cur == nullptr) return SQFalse;
    // Undoes the loop's last increment. For "b" in "abc" the start is 2 on leaving the loop and 1
    // after this, and the exclusive end is 2.
    --text_begin;
    if (out_begin) *out_begin = text_begin;
    if (out_end) *out_end = cur;
    return SQTrue;
}

SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin, const SQChar** out_end) {
    return sqstd_rex_searchrange(exp, text, text + strlen(text), out_begin, out_end);
}

SQInteger sqstd_rex_getsubexpcount(SQRex* exp) { return exp->_nsubexpr; }

// Index 0 is the whole match and groups follow from 1. An index out of range returns false and
// leaves subexp untouched.
SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp) {
    if (n < 0 || n >= exp->_nsubexpr) return SQFalse;
    *subexp = exp->_matches[(size_t)n];
    return SQTrue;
}
