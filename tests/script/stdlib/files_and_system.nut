// file streams, script loading from files (source, compiled, BOMs, damage) and the system library
var path = TMPDIR + "data.bin";
var f = file(path, "wb");
f.writen(0x12345678, 'i');
f.writen(2.5, 'f');
f.writen(65, 'b');
print("written: len " + f.len() + " tell " + f.tell() + " flush " + f.flush() + "\n");
f = file(path, "rb");
print("len " + f.len() + "\n");
print(format("%x", f.readn('i')) + " " + f.readn('f') + " " + f.readn('b') + " eos " + f.eos() + "\n");
try { f.readn('b'); } catch (e) { print("past the end: " + e + "\n"); }
print("seek(4) " + f.seek(4) + " tell " + f.tell() + "\n");
f.seek(-1, 'e');
print("last byte " + f.readn('b') + "\n");
f.seek(0);
var whole = f.readblob(100);
print("readblob(100) gives " + whole.len() + " bytes, tell " + f.tell() + "\n");
print("seek(-100, 'c') " + f.seek(-100, 'c') + " tell " + f.tell() + "\n");
var copy = file(TMPDIR + "copy.bin", "wb+");
print("writeblob to file " + copy.writeblob(whole) + "\n");
copy.seek(0);
print("copy reads " + format("%x", copy.readn('i')) + "\n");
try { file(TMPDIR + "missing/none.bin", "rb"); } catch (e) { print("missing: " + e + "\n"); }
try { file(path, "zz"); } catch (e) { print("bad mode: " + e + "\n"); }

function write_text(name, text) {
  var w = file(name, "wb");
  foreach (ch in text) w.writen(ch, 'b');
  w.flush();
}
var src = TMPDIR + "prog.nut";
write_text(src, "return 40 + 2;");
print("dofile source " + dofile(src) + "\n");
var fn = loadfile(src);
print("loadfile " + typeof fn + " -> " + fn() + "\n");
var cpath = TMPDIR + "prog.cnut";
writeclosuretofile(cpath, fn);
var raw = file(cpath, "rb");
print("compiled head " + format("%02x%02x", raw.readn('b'), raw.readn('b')) + "\n");
print("dofile compiled " + dofile(cpath) + ", loadfile compiled " + loadfile(cpath)() + "\n");
var thisfile = TMPDIR + "this.nut";
write_text(thisfile, "return this.tag;");
var holder = { tag = "holder", path = thisfile, run = function() { return dofile(path); } };
print("dofile keeps this: " + holder.run() + "\n");
var bom = TMPDIR + "bom.nut";
write_text(bom, "\xef\xbb\xbfreturn 7;");
print("utf-8 bom: " + dofile(bom) + "\n");
write_text(bom, "\xef\xbb\x00return 7;");
try { dofile(bom); } catch (e) { print("broken bom: " + e + "\n"); }
function write_utf16(name, text, bigendian) {
  var w = file(name, "wb");
  w.writen(bigendian ? 0xFFFE : 0xFEFF, 'w');
  foreach (ch in text) w.writen(bigendian ? ch << 8 : ch, 'w');
  w.flush();
}
var u16 = TMPDIR + "u16.nut";
write_utf16(u16, "return 5;", false);
print("utf-16 le: " + dofile(u16) + "\n");
write_utf16(u16, "return 6;", true);
print("utf-16 be: " + dofile(u16) + "\n");
var damaged = TMPDIR + "damaged.cnut";
write_text(damaged, "\xfa\xfa\x10\x00\x00");
try { loadfile(damaged); } catch (e) { print("damaged: " + e + "\n"); }
write_text(damaged, "\xfa\xfa\x03\x00\x00\x00");
try { loadfile(damaged); } catch (e) { print("unknown type: " + e + "\n"); }
var broken = TMPDIR + "broken.nut";
write_text(broken, "return (1;");
try { loadfile(broken); } catch (e) { print("compile error is a " + typeof e + "\n"); }

var moved = TMPDIR + "moved.nut";
rename(src, moved);
print("after rename " + dofile(moved) + "\n");
remove(moved);
try { remove(moved); } catch (e) { print("remove again: " + e + "\n"); }
try { rename(moved, src); } catch (e) { print("rename missing: " + e + "\n"); }
try { dofile(moved); } catch (e) { print("dofile removed: " + e + "\n"); }

var d = date(0, 'u');
print("epoch: " + d.sec + " " + d.min + " " + d.hour + " " + d.day + " " + d.month + " " + d.year + " " + d.wday + " " + d.yday + "\n");
d = date(86400 * 365 + 3661, 'u');
print("1971: " + d.sec + " " + d.min + " " + d.hour + " " + d.day + " " + d.month + " " + d.year + " " + d.wday + " " + d.yday + "\n");
print("getenv unset is null: " + (getenv("VEXO_SURELY_UNSET_VARIABLE") == null) + "\n");
print("time " + typeof time() + ", clock " + typeof clock() + "\n");
print("abs(min int) " + abs(-2147483647 - 1) + "\n");
