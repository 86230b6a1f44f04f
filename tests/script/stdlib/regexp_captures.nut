// regexp: captures (including the stock numbering quirks), quantifier counts, classes, anchors,
// the non-backtracking greedy stop, word-boundary behaviour and compile errors
function rng(r) { return r == null ? "null" : "{" + r.begin + "," + r.end + "}"; }
function caps(a, s) {
  if (a == null) return "null";
  var out = "";
  foreach (c in a) out += "{" + c.begin + "," + c.end + ":" + s.slice(c.begin, c.end) + "}";
  return out;
}
var cap_cases = [
  ["(a)(b)?c", "ac"], ["((a)b)c", "abc"], ["((a)b)(c)", "abc"], ["(?:a)(b)", "ab"],
  ["x(a|b)y", "xby"], ["(\\w+)@(\\w+)\\.com", "mail bob@site.com now"], ["([a-c]+)([0-9]*)", "cab12x"],
]
foreach (c in cap_cases) print("capture /" + c[0] + "/ in \"" + c[1] + "\": " + caps(regexp(c[0]).capture(c[1]), c[1]) + "\n");
var match_cases = [
  ["a{3}", "aaa"], ["a{3}", "aa"], ["a{2,}", "a"], ["ba{0}c", "bc"], ["a{1,2}b", "aab"],
  ["[a-cx]+", "abcx"], ["[^a-c]", "d"], ["[^a-c]", "b"], ["[\\d]", "5"], ["[a\\-z]", "-"],
  ["[a\\-z]", "b"], ["\\t", "\t"], ["a\\.b", "a.b"], ["a\\.b", "axb"], ["^$", ""],
  ["a*ab", "aaab"], ["ab|cd", "cd"], ["ab|cd", "abd"], ["a^b", "a^b"], ["a$b", "a$b"],
  ["\\u\\l+", "Word"], ["\\u\\l+", "word"], ["[z-a]", "m"], ["*a", "*a"], ["a{123456789}", ""],
]
foreach (c in match_cases) print("match /" + c[0] + "/ \"" + c[1] + "\": " + regexp(c[0]).match(c[1]) + "\n");
var search_cases = [
  ["a*ab", "aaab", 0], ["^$", "", 0], ["$", "ab", 0], ["a\\b", "a b", 0], ["\\bb", "a b", 0],
  ["\\Bb", "a b", 0], ["a.", "a", 0], ["(x*)*z", "yyz", 0], ["b", "abcb", 2], ["b", "abc", 3],
]
foreach (c in search_cases) print("search /" + c[0] + "/ \"" + c[1] + "\" from " + c[2] + ": " + rng(regexp(c[0]).search(c[1], c[2])) + "\n");
try { regexp("a").search("abc", 4); } catch (e) { print("search past the end: " + e + "\n"); }
try { regexp("a").capture("abc", -1); } catch (e) { print("capture before the start: " + e + "\n"); }
print("subexpcount: " + regexp("(?:a)(b)").subexpcount() + " " + regexp("((a)(b))").subexpcount() + "\n");
foreach (bad in ["", "a{,2}", "[]", "[^]", "(?x)", "x|", "a{1234567890}", "a{2222222222}", "()", "a**", "\\"]) {
  try { regexp(bad); print("/" + bad + "/ compiled\n"); }
  catch (e) { print("/" + bad + "/ error: " + e + "\n"); }
}
try { regexp.search.call(blob(1), "a"); } catch (e) { print("search on a blob: " + e + "\n"); }
try { regexp.instance().match("a"); } catch (e) { print("match on a bare instance: " + e + "\n"); }
var longp = "";
for (var i = 0; i < 20000; i++) longp += "ab";
print("long pattern matches itself: " + regexp(longp).match(longp) + "\n");
var deep = "";
for (var i = 0; i < 1500; i++) deep += "(";
deep += "a";
for (var i = 0; i < 1500; i++) deep += ")";
try { regexp(deep); print("deep nesting compiled\n"); } catch (e) { print("deep nesting: " + e + "\n"); }
