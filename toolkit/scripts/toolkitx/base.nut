// The toolkit's base: the standard widgets' colours, callable function lists, translated pixel
// regions, the action object every widget is, and the damage region with its helpers.

COLOR_BUTTON_INACTIVE := Color(0x000000, 200);
COLOR_BUTTON_INACTIVE_RING := Color(0xFFFFFF, 50);
COLOR_BUTTON_ACTIVE_RING := Color(0xAAAAFF, 255);
COLOR_BUTTON_TEXT := Color(0xFFFFFF, 255);
COLOR_BUTTON_DEFAULT := Color(35930709, 192);
COLOR_COMBO_TRIANGLE := Color(0xFFFFFF, 200);
COLOR_COMBO_TEXT := Color(0xFFFFFF, 255);
COLOR_COMBO_MENU_TEXT := Color(0xFFFFFF, 255);
COLOR_COMBO_MENU_BACKGROUND := Color(0x000000, 200);
COLOR_COMBO_MENU_EDGE := Color(0x000000, 255);
COLOR_COMBO_MENU_SELECTION_TEXT := Color(0x000000, 255);

// A callable list of functions: calling it calls each with the caller's `this` and the
// arguments, and gives the last result.
class FunctionList {
    flist = null;

    constructor(...) {
        flist = [];
        for (var i = 0; i < vargc; i++) {
            var f = vargv[i];
            if (f == null) continue;
            if (typeof f == "function") {
                flist.append(f);
            } else if (::isInstanceOf(f, ::FunctionList)) {
                flist.extend(f.flist);
            } else {
                throw "Invalid parameters to the constructor";
            }
        }
    }
    function _call(caller, ...) {
        var args = [caller];
        for (var i = 0; i < vargc; i++) args.append(vargv[i]);
        var result = null;
        foreach (f in flist) result = f.acall(args);
        return result;
    }
    function _add(other) {
        if (typeof other != "function" && !::isInstanceOf(other, ::FunctionList)) throw "Invalid value - should be a function";
        return ::FunctionList(this, other);
    }
    function _sub(f) {
        if (typeof f != "function") throw "Invalid value - should be a function";
        var copy = ::FunctionList(this);
        for (var i = copy.flist.len() - 1; i >= 0; i--) {
            if (copy.flist[i] == f) {
                copy.flist.remove(i);
                break;
            }
        }
        return copy;
    }
    function _get(index) {
        return flist[index];
    }
    function _set(index, value) {
        flist[index] = value;
        return value;
    }
    function len() {
        return flist.len();
    }
    function clear() {
        flist.clear();
    }
    function remove(index) {
        return flist.remove(index);
    }
    function append(f) {
        flist.append(f);
    }
    function push(f) {
        flist.push(f);
    }
    function pop() {
        return flist.pop();
    }
    function resize(...) {
        if (vargc == 1) {
            flist.resize(vargv[0]);
        } else if (vargc == 2) {
            flist.resize(vargv[0], vargv[1]);
        } else {
            throw "Wrong number of parameters to resize()";
        }
    }
}

// A pixel region with a translation added to every rectangle given to it.
class PixmanRegion {
    id = null;
    xoffs = 0;
    yoffs = 0;

    constructor() {
        id = ::pixman_region32_t_create();
        ::autodelete(id, "pixman_region32_t");
    }
    function reset() {
        ::pixman_region32_reinit(id);
        xoffs = 0;
        yoffs = 0;
    }
    function rect(x, y, w, h) {
        ::pixman_region32_add_rectangle(id, x + xoffs, y + yoffs, w, h);
    }
    function overlaps(x, y, w, h) {
        return ::pixman_region32_overlaps(id, x + xoffs, y + yoffs, w, h);
    }
    function translate(x, y) {
        xoffs += x;
        yoffs += y;
    }
}

class ActionObject {
    actionListeners = null;
    onAction = null;

    constructor() {
        actionListeners = [];
        onAction = function(source) {
            this.update();
        };
    }
    function addListener(obj) {
        actionListeners.append(obj);
    }
    function action() {
        foreach (listener in actionListeners) listener.onAction(this);
    }
}

eurostileFontName := "Eurostile LT Std Demi";
ddclr := 1;
debugDraw := false;
drawRegion := PixmanRegion();
updateRegions := [];

// Adds a rectangle of the screen to the damage and asks for a redraw.
function updateRegion(x, y, w, h) {
    updateRegions.append([x, y, w, h]);
    update();
}

// Removes the last occurrence of value from the array a; true when there was one.
function removeLast(a, value) {
    for (var i = a.len() - 1; i >= 0; i--) {
        if (a[i] == value) {
            a.remove(i);
            return true;
        }
    }
    return false;
}
