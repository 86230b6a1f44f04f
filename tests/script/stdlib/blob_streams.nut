// blob: number formats and byte swaps, seeking at the edges, growth, and refused sizes
function hex(b) {
  var s = "";
  for (var i = 0; i < b.len(); i++) s += format("%02x", b[i]) + (i + 1 < b.len() ? " " : "");
  return s;
}
var b = blob(8);
print(b.len() + " " + b.tell() + " [" + hex(b) + "]\n");
b.writen(0x01020304, 'i'); b.writen(0x0506, 'w'); b.writen(-1, 's');
print("written: " + hex(b) + " len " + b.len() + "\n");
b.swap2();
print("swap2: " + hex(b) + "\n");
b.swap4();
print("swap4: " + hex(b) + "\n");
b.seek(0);
print(format("%08x", b.readn('i')) + " " + b.readn('w') + " " + b.readn('s') + " eos " + b.eos() + "\n");
var f = blob();
f.writen(1.5, 'f');
f.swap4();
f.seek(0);
print("swapped float back: " + swapfloat(f.readn('f')) + "\n");
f = blob();
f.writen(0.25, 'd');
f.writen(-3, 'c');
f.writen(-3, 'b');
f.writen(-3, 'l');
f.seek(0);
print("d c b l: " + f.len() + " " + f.readn('d') + " " + f.readn('c') + " " + f.readn('b') + " " + f.readn('l') + "\n");
var t = blob(3);
try { t.readn('i'); } catch (e) { print("short read: " + e + ", tell " + t.tell() + "\n"); }
print("seek(0,'e') " + t.seek(0, 'e') + " tell " + t.tell() + "; seek(1,'e') " + t.seek(1, 'e') + "; seek(-3,'e') " + t.seek(-3, 'e') + " tell " + t.tell() + "; seek(-1,'c') " + t.seek(-1, 'c') + "\n");
t.seek(3);
print("seek(0x7fffffff,'c') " + t.seek(0x7fffffff, 'c') + " tell " + t.tell() + "; seek(-2147483647,'c') " + t.seek(-2147483647, 'c') + "\n");
var c = blob(4);
c[0] = 0x11; c[1] = 0x22; c[2] = 0x33; c[3] = 0x44;
print("c[1.9] " + c[1.9] + "\n");
try { c[4]; } catch (e) { print("c[4]: " + e + "\n"); }
c.resize(2);
print("resize(2): " + hex(c) + " len " + c.len() + "\n");
c.resize(6);
print("resize(6): " + hex(c) + " len " + c.len() + "\n");
c.seek(2);
c.writen(0x55, 'b');
print("write after resize: " + hex(c) + " len " + c.len() + "\n");
c.resize(1);
print("resize(1): " + hex(c) + " tell " + c.tell() + "\n");
var g = blob();
for (var i = 0; i < 1000; i++) g.writen(i, 'b');
print("grown: len " + g.len() + " g[999] " + g[999] + "\n");
var self = blob();
self.writen(0x61626364, 'i');
print("writeblob of itself returns " + self.writeblob(self) + ": " + hex(self) + "\n");
try { c.resize(-1); } catch (e) { print("resize(-1): " + e + "\n"); }
try { c.readblob(-1); } catch (e) { print("readblob(-1): " + e + "\n"); }
try { blob(0).readblob(5); } catch (e) { print("readblob on empty: " + e + "\n"); }
try { blob.swap2.call(regexp("a")); } catch (e) { print("blob method on a regexp: " + e + "\n"); }
try { blob.instance().len(); } catch (e) { print("bare instance: " + e + "\n"); }
try { blob.constructor.call(regexp("a"), 4); } catch (e) { print("constructor on a regexp: " + e + "\n"); }
print("castf2i(-0.0) " + format("%08x", castf2i(-0.0)) + ", casti2f(0x3f000000) " + casti2f(0x3f000000) + "\n");
print("swap2(-1) " + swap2(-1) + ", swap2(0x80) " + swap2(0x80) + ", swap4(1) " + swap4(1) + "\n");
