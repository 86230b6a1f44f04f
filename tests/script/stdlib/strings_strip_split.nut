// strip, lstrip, rstrip (with the all-blank quirk) and split (strtok rules)
function show(a) {
  var s = "[";
  foreach (i, v in a) s += (i ? "," : "") + "'" + v + "'";
  return s + "] " + a.len();
}
foreach (t in ["  a b \t\n", "  x  ", "   ", " ", "", "x"]) {
  print("'" + strip(t) + "' '" + lstrip(t) + "' '" + rstrip(t) + "'\n");
}
print(show(split("a,b,,c", ",")) + "\n");
print(show(split(",,", ",")) + "\n");
print(show(split("a b\tc", " \t")) + "\n");
print(show(split("abc", "x")) + "\n");
print(show(split(";a;", ";")) + "\n");
try { split("a", ""); } catch (e) { print("empty separators: " + e + "\n"); }
