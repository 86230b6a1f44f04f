// The frame of every standard widget's smoke script: the toolkit on a 240 x 160 screen under a
// plain root, the script's widget (`subject`, made by its makeSubject), and what the tests read:
// the subject's pixels, the calls its callbacks report and the value of its parameter.

#include "../../../../toolkit/scripts/cairo"
#include "../../../../toolkit/scripts/toolkitx"

subject := null;
calls := [];
snapshotRect := [0, 0, 0, 0];
snapshotPixels := [];

class SmokeRoot extends Widget {
    constructor() {
        Widget.constructor(null);
        isCached = false;
    }
    function paint(p) {
        p.setColor(0x304050);
        p.rect(0, 0, w, h);
        p.fill();
    }
}

function init() {
    screen = Image(Image.RGB24, 240, 160);
    p = Painter(screen);
    mainWidget = SmokeRoot();
    mainWidget.setGeometry(0, 0, 240, 160);
    subject = makeSubject(mainWidget);
}

// Host changes reach every widget, as the panel's own updateParams does it.
function updateParams() {
    mainWidget.updateRecursive();
}

// A w x h image of one colour, for handles and image buttons.
function testImage(w, h, color) {
    var image = Image(Image.ARGB32, w, h);
    var ip = Painter(image);
    ip.setColor(color);
    ip.rect(0, 0, w, h);
    ip.fill();
    ip.destroy();
    return image;
}

// Pixels of the screen in a rectangle, row by row.
function pixelsIn(r) {
    screen.flush();
    var out = [];
    for (var y = r[1]; y < r[1] + r[3]; y++) {
        for (var x = r[0]; x < r[0] + r[2]; x++) out.append(screen.pixel(x, y) & 0xFFFFFF);
    }
    return out;
}

function subjectRect() {
    return [subject.globalX(), subject.globalY(), subject.w, subject.h];
}

// How many pixels of the subject differ from the root's background.
function inkInSubject() {
    var background = pixelsIn([0, 0, 1, 1])[0];
    var n = 0;
    foreach (px in pixelsIn(subjectRect())) {
        if (px != background) n++;
    }
    return n;
}

// Keeps the pixels under the subject, for changedSinceSnapshot.
function snapshot() {
    snapshotRect = subjectRect();
    snapshotPixels = pixelsIn(snapshotRect);
    return snapshotPixels.len();
}

function changedSinceSnapshot() {
    var now = pixelsIn(snapshotRect);
    var n = 0;
    foreach (i, px in now) {
        if (px != snapshotPixels[i]) n++;
    }
    return n;
}

function log(text) {
    calls.append(text);
}

// The logged calls as one line.
function takeCalls() {
    var line = "";
    foreach (c in calls) line += (line == "" ? "" : ", ") + c;
    calls = [];
    return line;
}

function paramValue() {
    return getParameter(subject.param);
}

// The names of menu entries, space-separated.
function entryNames(entries) {
    var line = "";
    foreach (e in entries) line += (line == "" ? "" : " ") + e.name;
    return line;
}
