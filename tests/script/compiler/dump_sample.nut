// Sample for the dump tool's golden listing.
var greeting = "hi"
function twice(x, y = 2) : (greeting) {
  return x * y
}
class Point {
  x = 0
  static ORIGIN = 1
  constructor(px) { x = px }
}
foreach (i, v in [1.5, "a"]) greeting += v
