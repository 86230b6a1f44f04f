// Key names and modifier bits, the cursor shapes (the arrow is set at once), and number
// helpers: linear, logarithmic and volume mappings, decibels and clamps.

class Key {
    static MODIFIER_SHIFT = 1;
    static MODIFIER_ALTERNATE = 2;
    static MODIFIER_ALT = 2;
    static MODIFIER_COMMAND = 4;
    static MODIFIER_CONTROL = 8;
    static BACK = 1;
    static TAB = 2;
    static CLEAR = 3;
    static RETURN = 4;
    static PAUSE = 5;
    static ESCAPE = 6;
    static SPACE = 7;
    static NEXT = 8;
    static END = 9;
    static HOME = 10;
    static LEFT = 11;
    static UP = 12;
    static RIGHT = 13;
    static DOWN = 14;
    static PAGEUP = 15;
    static PAGEDOWN = 16;
    static SELECT = 17;
    static PRINT = 18;
    static ENTER = 19;
    static SNAPSHOT = 20;
    static INSERT = 21;
    static DELETE = 22;
    static HELP = 23;
    static NUMPAD0 = 24;
    static NUMPAD1 = 25;
    static NUMPAD2 = 26;
    static NUMPAD3 = 27;
    static NUMPAD4 = 28;
    static NUMPAD5 = 29;
    static NUMPAD6 = 30;
    static NUMPAD7 = 31;
    static NUMPAD8 = 32;
    static NUMPAD9 = 33;
    static MULTIPLY = 34;
    static ADD = 35;
    static SEPARATOR = 36;
    static SUBTRACT = 37;
    static DECIMAL = 38;
    static DIVIDE = 39;
    static F1 = 40;
    static F2 = 41;
    static F3 = 42;
    static F4 = 43;
    static F5 = 44;
    static F6 = 45;
    static F7 = 46;
    static F8 = 47;
    static F9 = 48;
    static F10 = 49;
    static F11 = 50;
    static F12 = 51;
    static NUMLOCK = 52;
    static SCROLL = 53;
    static SHIFT = 54;
    static CONTROL = 55;
    static ALT = 56;
    static EQUALS = 57;
    static COMMA = 188;
    static DASH = 189;
    static PERIOD = 190;
}

class Cursor {
    static ARROW = 0;
    static UPARROW = 1;
    static CROSS = 2;
    static WAIT = 3;
    static IBEAM = 4;
    static SIZEVER = 5;
    static SIZEHOR = 6;
    static SIZEBDIAG = 7;
    static SIZEFDIAG = 8;
    static SIZEALL = 9;
    static BLANK = 10;
    static SPLITV = 11;
    static SPLITH = 12;
    static POINTINGHAND = 13;
    static FORBIDDEN = 14;
    static WHATSTHIS = 15;
    static BUSY = 16;
    static OPENHAND = 17;
    static CLOSEDHAND = 18;
    static DRAGCOPY = 19;
    static DRAGMOVE = 20;
    static DRAGLINK = 21;
}

setCursor(Cursor.ARROW);

// Helpers.
function isInside(pt, rect) {
    return pt[0] >= rect[0] && pt[1] >= rect[1] && pt[0] < rect[0] + rect[2] && pt[1] < rect[1] + rect[3];
}

function mapLinear(x, a, b) {
    return a + (b - a) * x;
}

function unmapLinear(y, a, b) {
    if (a == b) return 0.0;
    return clamp01((a - y) / (a - b).tofloat());
}

function mapLog(x, a, b) {
    return a * pow(b / a.tofloat(), x);
}

function unmapLog(y, a, b) {
    return clamp01(log(y / a.tofloat()) / log(b / a.tofloat()));
}

function mapVol(x, a, b) {
    return a + (b - a) * x * x;
}

function unmapVol(y, a, b) {
    if (a == b) return 0.0;
    return clamp01(sqrt((a - y) / (a - b).tofloat()));
}

function fromDb(x) {
    return pow(10.0, x / 20.0);
}

function toDb(x) {
    return 20.0 * log10(fabs(x));
}

function clamp01(x) {
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

function clamp02(x) {
    return x < 0 ? 0 : (x > 2 ? 2 : x);
}

function clamp(x, a, b) {
    if (x > b) return b;
    if (x < a) return a;
    return x;
}
