// Widget core of the GUI toolkit: the widget tree, event dispatch with mouse grabs, hover
// tracking and double clicks, per-frame polling, damage-region painting into the one screen
// image, transitions, tooltips, and the root functions through which the editor drives the GUI.
//
// The editor calls the root functions with the root table as `this`, so their bare names reach
// the globals directly. Methods name root globals and natives with `::` (and call root functions
// that way, so those run with the root table as `this` too): a bare name that is no member of a
// widget would first go through the widget's property accessors.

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

class Widget extends ActionObject {
    x = 0;
    y = 0;
    w = 64;
    h = 32;
    par = null;
    children = null;
    topLevel = false;
    fontType = null;
    fontSize = 12;
    ownerDraw = null;
    onMouseUp = null;
    opaque = false;
    _visible = true;
    enabled = true;
    paintMargins = null;
    isCached = true;
    isOpaque = false;
    isStaticContent = false;
    autoGrabMouse = true;
    clickOnce = true;
    clickOnceState = null;
    cacheImage = null;
    needsRedraw = true;
    hasGrab = 0;
    hasClickGrab = 0;
    hasPoll = 0;
    blocksMouse = false;
    isHovered = false;
    updateOnHover = false;
    param = -1;
    tooltipText = "";

    constructor(parent_) {
        ActionObject.constructor();
        if (parent_ != null) {
            // Top-level children (tooltips) go after the others, in their order.
            var kids = parent_.children;
            var i = 0, n = kids.len();
            while (i < n) {
                if (kids[i].topLevel) {
                    kids.append(kids.remove(i));
                    n--;
                } else {
                    i++;
                }
            }
            kids.append(this);
            par = parent_;
        }
        children = [];
        ownerDraw = function(p) {};
        onMouseUp = function(widget) {};
        fontType = "Trebuchet MS";
        isCached = true;
        paintMargins = [0, 0, 0, 0];
    }

    // Properties: width, height and parentWidget, and every field "_" + name (assigning one runs
    // name + "_changed" when the widget has it).
    function _get(name) {
        if (name == "width") return w;
        if (name == "height") return h;
        if (name == "parentWidget") return par;
        var field = "_" + name;
        if (field in this) return this[field];
        throw "property not found: " + name + "\n";
    }
    function _set(name, value) {
        if (name == "width") {
            w = value;
            return value;
        }
        if (name == "height") {
            h = value;
            return value;
        }
        var field = "_" + name;
        if (!(field in this)) throw "property not found: " + name + "\n";
        this[field] = value;
        var hook = name + "_changed";
        if (hook in this) this[hook]();
        return value;
    }

    // Tree and geometry.
    function destroy() {
        var kids = clone children;
        disablePoll();
        while (hasGrab > 0 && releaseMouse()) {}
        hasClickGrab = 0;
        foreach (c in kids) c.destroy();
        children = [];
        this.visible = false;
        enabled = false;
        if (isHovered) ::removeLast(::lastMouseHandlerStack, this);
        if (par != null) {
            ::removeLast(par.children, this);
            if (isStaticContent) par.update();
        }
        if (!isStaticContent) updateWidgetRegion();
        par = null;
    }
    // Hides the widget now and destroys it at the next tick.
    function destroyLater() {
        updateWidgetRegion();
        enabled = false;
        this.visible = false;
        var self = this;
        ::executeLater(function() : (self) {
            self.destroy();
        });
    }
    function setGeometry(x_, y_, w_, h_) {
        var nw = w_ < 0 ? 0 : w_, nh = h_ < 0 ? 0 : h_;
        var sizeChanged = nw != w || nh != h;
        if (sizeChanged || x_ != x || y_ != y) updateWidgetRegion();
        x = x_;
        y = y_;
        w = nw;
        h = nh;
        if (sizeChanged) resized();
        update();
        updateWidgetRegion();
    }
    function moveTo(x_, y_) {
        setGeometry(x_, y_, w, h);
    }
    function setSize(w_, h_) {
        setGeometry(x, y, w_, h_);
    }
    // Centres the widget on otherW (the main widget when null), on whole pixels.
    function centerOn(otherW) {
        if (otherW == null) otherW = ::mainWidget;
        moveTo(0, 0);
        moveTo((otherW.globalX() + (otherW.w - w) / 2.0 - globalX()).tointeger(),
               (otherW.globalY() + (otherW.h - h) / 2.0 - globalY()).tointeger());
    }
    // Brings the widget in front of its siblings.
    function raise() {
        if (par == null) return;
        var kids = par.children;
        if (kids[kids.len() - 1] == this) return;
        ::removeLast(kids, this);
        kids.append(this);
        if (isStaticContent) par.update();
        updateWidgetRegion();
        update();
    }
    function raiseRecursive() {
        raise();
        if (par != null) par.raiseRecursive();
    }
    function globalX() {
        return par == null ? x : x + par.globalX();
    }
    function globalY() {
        return par == null ? y : y + par.globalY();
    }
    // Panel coordinates to the widget's own.
    function translateX(px) {
        return px - globalX();
    }
    function translateY(py) {
        return py - globalY();
    }
    function right() {
        return x + w;
    }
    function bottom() {
        return y + h;
    }
    function contains(px, py) {
        return px >= 0 && py >= 0 && px < w && py < h;
    }
    function hasMouse(px, py) {
        return px >= 0 && py >= 0 && px < w && py < h;
    }
    // The deepest visible, enabled widget under the point (in this widget's coordinates).
    function widgetAt(px, py) {
        if (!_visible || !enabled || !contains(px, py)) return null;
        for (var i = children.len() - 1; i >= 0; i--) {
            var c = children[i];
            var hit = c.widgetAt(px - c.x, py - c.y);
            if (hit != null) return hit;
        }
        return this;
    }
    // The widget and its ancestors, root first.
    function widgetStack() {
        var stack = par == null ? [] : par.widgetStack();
        stack.append(this);
        return stack;
    }
    function globalVisible() {
        return _visible && (par == null || par.globalVisible());
    }
    function resized() {}

    // Painting.
    function paint(p) {}
    // [left, top, width, height] of the painted area, in the widget's coordinates.
    function paintExtents() {
        var m = paintMargins;
        return [-m[0], -m[1], w + m[0] + m[2], h + m[1] + m[3]];
    }
    // A cached widget starts from what the screen shows under it.
    function paintBackground(p) {
        if (!isCached) return;
        var e = paintExtents();
        p.drawImageRect(::screen, e[0], e[1], e[2], e[3], globalX() + e[0], globalY() + e[1]);
    }
    function debugOutline(p, e) {
        ::ddclr += 31;
        if (::ddclr > 255) ::ddclr -= 255;
        p.setColor(::ddclr / 255.0, ::ddclr / 255.0, ::ddclr / 255.0);
        p.lineWidth = 1;
        p.recti(0, 0, w, h);
        p.recti(e[0], e[1], e[2], e[3]);
        p.stroke();
    }
    function internalPaint(p) {
        if (!_visible) return;
        var e = paintExtents();
        p.push();
        p.translate(x, y);
        p.rect(e[0], e[1], e[2], e[3]);
        p.clip();
        var region = ::drawRegion;
        var ox = region.xoffs, oy = region.yoffs;
        region.translate(x, y);
        if (region.overlaps(e[0], e[1], e[2], e[3])) {
            if (isCached) {
                if (cacheImage == null || cacheImage.width != e[2] || cacheImage.height != e[3]) {
                    if (cacheImage != null) cacheImage.destroy();
                    cacheImage = ::Image(isOpaque ? ::Image.RGB24 : ::Image.ARGB32, e[2], e[3]);
                    needsRedraw = true;
                }
                if (needsRedraw) {
                    needsRedraw = false;
                    var cp = ::Painter(cacheImage);
                    cp.translate(-e[0], -e[1]);
                    var op = cp.operator;
                    cp.operator = ::Painter.CLEAR;
                    cp.rect(e[0], e[1], e[2], e[3]);
                    cp.fill();
                    cp.operator = op;
                    paint(cp);
                    ownerDraw(cp);
                    foreach (c in children) {
                        if (c.isStaticContent) c.internalPaint(cp);
                    }
                    cp.destroy();
                }
                p.drawImage(cacheImage, e[0], e[1]);
                if (::debugDraw) debugOutline(p, e);
                foreach (c in children) {
                    if (!c.isStaticContent) c.internalPaint(p);
                }
            } else {
                needsRedraw = false;
                paint(p);
                ownerDraw(p);
                if (::debugDraw) debugOutline(p, e);
                foreach (c in children) c.internalPaint(p);
            }
        }
        region.xoffs = ox;
        region.yoffs = oy;
        p.pop();
    }
    // Marks the widget for repainting (a static child repaints its parent's image).
    function update() {
        needsRedraw = true;
        if (!_visible) return;
        if (isStaticContent && par != null) par.update();
        ::update();
    }
    function updateRecursive() {
        update();
        foreach (c in children) c.updateRecursive();
    }
    // Adds the painted area to the damage.
    function updateWidgetRegion() {
        var e = paintExtents();
        ::updateRegion(globalX() + e[0], globalY() + e[1], e[2], e[3]);
    }
    function visible_changed() {
        update();
        if (!_visible) updateWidgetRegion();
    }

    // Event dispatch. A hook's answer must be a bool; anything else counts as blocksMouse.
    function hookResult(result, hook) {
        if (typeof result == "bool") return result;
        ::print("warning: " + hook + " should return a boolean value, assuming " + blocksMouse + "\n");
        return blocksMouse;
    }
    // The first widget that takes the event among the children under the point, front to back
    // (an index past the end of a list that shrank meanwhile is skipped).
    function dispatchToChildren(method, px, py, rest) {
        for (var i = children.len() - 1; i >= 0; i--) {
            if (i >= children.len()) continue;
            var c = children[i];
            var cx = px - c.x, cy = py - c.y;
            if (c.hasMouse(cx, cy)) {
                var args = [c, cx, cy];
                args.extend(rest);
                var r = c[method].acall(args);
                if (r != null) return r;
            }
        }
        return null;
    }
    // A press or a double click: children first, then this widget's hook; an accepted press
    // takes the mouse until the release of the same button.
    function pressDispatch(px, py, b, method, hook) {
        if (!enabled || !_visible) return null;
        var r = dispatchToChildren(method, px, py, [b]);
        if (r != null) return r;
        // One button at a time: a second button during a press is swallowed.
        if (autoGrabMouse && clickOnce && clickOnceState != null) return this;
        if (!hookResult(this[hook](px, py, b), hook)) return null;
        if (hook == "mouseDown") ::wheelFocus = this;
        if (autoGrabMouse && enabled && _visible) {
            grabMouse();
            hasClickGrab++;
        }
        clickOnceState = b;
        return this;
    }
    function internalMouseDown(px, py, b) {
        return pressDispatch(px, py, b, "internalMouseDown", "mouseDown");
    }
    function internalDoubleClick(px, py, b) {
        return pressDispatch(px, py, b, "internalDoubleClick", "mouseDoubleClick");
    }
    function internalMouseUp(px, py, b) {
        if (hasClickGrab > 0 && (!clickOnce || b == clickOnceState || clickOnceState == null)) {
            hasClickGrab--;
            releaseMouse();
        }
        if (!enabled || !_visible) return null;
        var r = dispatchToChildren("internalMouseUp", px, py, [b]);
        if (r != null) return r;
        if (autoGrabMouse && clickOnce && clickOnceState != null && clickOnceState != b) return this;
        clickOnceState = null;
        return hookResult(mouseUp(px, py, b), "mouseUp") ? this : null;
    }
    function internalMouseMove(px, py) {
        if (!enabled || !_visible) return null;
        var r = dispatchToChildren("internalMouseMove", px, py, []);
        if (r != null) return r;
        return hookResult(mouseMove(px, py), "mouseMove") ? this : null;
    }
    function internalMouseWheel(px, py, axis, distance) {
        if (!enabled || !_visible) return null;
        var r = dispatchToChildren("internalMouseWheel", px, py, [axis, distance]);
        if (r != null) return r;
        return hookResult(mouseWheel(px, py, axis, distance), "mouseWheel") ? this : null;
    }
    function internalMouseEnter() {
        isHovered = true;
        mouseEnter();
        if (updateOnHover) update();
    }
    function internalMouseExit() {
        isHovered = false;
        mouseExit();
        if (updateOnHover) update();
    }
    function mouseDown(px, py, b) {
        return blocksMouse;
    }
    function mouseDoubleClick(px, py, b) {
        return mouseDown(px, py, b);
    }
    function mouseUp(px, py, b) {
        onMouseUp(this);
        return blocksMouse;
    }
    function mouseMove(px, py) {
        return blocksMouse;
    }
    function mouseWheel(px, py, axis, distance) {
        return blocksMouse;
    }
    function mouseEnter() {}
    function mouseExit() {}
    function keyDown(key) {
        return false;
    }
    function keyUp(key) {
        return false;
    }
    function textInput(str) {
        return false;
    }
    // While a widget holds the mouse, every mouse event goes to it.
    function grabMouse() {
        ::mouseGrabber.append(this);
        hasGrab++;
        ::mouseGrabberChanged();
    }
    function releaseMouse() {
        if (hasGrab <= 0) return false;
        ::removeLast(::mouseGrabber, this);
        hasGrab--;
        ::mouseGrabberChanged();
        return true;
    }

    // Polling: tick() every frame while polled.
    function enablePoll() {
        if (!::enablePoll(this)) return false;
        hasPoll++;
        return true;
    }
    function disablePoll() {
        if (!::disablePoll(this)) return false;
        hasPoll--;
        return true;
    }
    function tick() {}

    // Parameters and tooltips.
    function bindParam(paramName) {
        param = ::getParamIndexFromId(paramName);
        if (param == -1) throw "parameter not found: " + paramName + "\n";
    }
    function internalParamUpdate(index) {
        if (param == index) update();
        foreach (c in children) c.internalParamUpdate(index);
    }
    function paramUpdate(index) {
        internalParamUpdate(index);
    }
    function tooltip() {
        return tooltipText;
    }
    function setTooltip(str) {
        tooltipText = str;
    }
}

// Transitions: a snapshot of the whole screen over the panel that changes a little every frame
// until it is gone. The snapshot is drawn aligned with the screen.
class ModalTransition extends Widget {
    image = null;
    fader = 1.0;
    factor = 0.7;

    constructor(factor_ = 0.7) {
        Widget.constructor(::mainWidget);
        image = ::Image(::Image.RGB24, ::screen.width, ::screen.height);
        var snap = ::Painter(image);
        snap.drawImage(::screen, 0, 0);
        snap.destroy();
        setGeometry(0, 0, ::mainWidget.w, ::mainWidget.h);
        factor = factor_;
        enablePoll();
        enabled = false;
        isCached = false;
    }
    // Decays every frame; on even frames stays in front, repaints and ends when faded.
    function tick() {
        fader *= factor;
        if ((::frameCounter & 1) == 0) {
            raise();
            update();
            if (fader <= 0.01) destroyLater();
        }
    }
}

class ModalFadeout extends ModalTransition {
    function paint(p) {
        p.drawImageWithAlpha(image, -globalX(), -globalY(), fader);
    }
}

class ModalZoomout extends ModalTransition {
    function paint(p) {
        var s = 1.0 / (0.1 * fader + 0.9);
        p.translate(w * (1.0 - s) / 2, 0);
        p.scale(s, s);
        p.drawImageWithAlpha(image, -globalX(), -globalY(), fader);
    }
}

class ModalWipe extends ModalTransition {
    function paint(p) {
        var d = (h * (1.0 - fader)).tointeger();
        p.rect(0, d, w, h - d);
        p.clip();
        p.drawImage(image, -globalX(), -globalY());
    }
    // The wipe moves every frame.
    function tick() {
        fader *= factor;
        raise();
        update();
        if (fader <= 0.01) destroyLater();
    }
}

class ModalFlyin extends ModalTransition {
    function paint(p) {
        var s = 1.0 / (0.1 * fader + 0.9);
        p.translate(-w * s, 0);
        p.drawImage(image, -globalX(), -globalY());
    }
}

function fadeoutRect(x, y, w, h, factor = 0.7) {
    var t = ModalFadeout(factor);
    t.x = x;
    t.y = y;
    t.w = w;
    t.h = h;
    return t;
}

function zoomoutRect(x, y, w, h, factor = 0.8) {
    var t = ModalZoomout(factor);
    t.setGeometry(x, y, w, h);
    return t;
}

function flyinRect(x, y, w, h, factor = 0.7) {
    var t = ModalFlyin(factor);
    t.setGeometry(x, y, w, h);
    return t;
}

function fadeoutScreen(factor = 0.7) {
    return ModalFadeout(factor);
}

function wipeRect(x, y, w, h, factor = 0.7) {
    var t = ModalWipe(factor);
    t.setGeometry(x, y, w, h);
    return t;
}

function wipeScreen(factor = 0.7) {
    return ModalWipe(factor);
}

// The tooltip box: shown 30 frames after the pointer came to rest on a widget with a tooltip.
class TooltipWidget extends Widget {
    text = "";
    padding = 5;
    counter = 0;
    shouldShow = false;

    constructor(parent_) {
        Widget.constructor(parent_);
        _visible = false;
        enablePoll();
    }
    function setText(str) {
        text = str;
        var m = ::Painter(::screen);
        m.setFont("KeltoFont", "", 11);
        var size = m.textSize(str);
        m.destroy();
        setSize(size[0] + 2 * padding + 4, size[1] + 2 * padding + 4);
    }
    function showAt(px, py) {
        moveTo(px, py);
        counter = 0;
        shouldShow = true;
    }
    function show(on) {
        if (on) {
            shouldShow = true;
            return;
        }
        shouldShow = false;
        if (_visible) {
            ::fadeoutRect(globalX(), globalY(), w, h);
            this.visible = false;
        }
    }
    function tick() {
        if (!shouldShow || _visible) return;
        if (counter >= 30 && ::enableTooltips) {
            this.visible = true;
        } else {
            counter++;
        }
    }
    function paint(p) {
        paintBackground(p);
        p.translate(0.5, 0.5);
        p.setColor(0x000000, 32);
        foreach (offset in [3, 2, 1]) {
            p.newPath();
            p.roundRect(offset, offset, w - 4, h - 4, 2);
            p.fill();
        }
        p.newPath();
        p.roundRect(0, 0, w - 4, h - 4, 2);
        p.setColor(0xFFFFE1);
        p.fillPreserve();
        p.setColor(0x000000);
        p.lineWidth = 1;
        p.stroke();
        p.setFont("KeltoFont", "", 11);
        p.drawTextRect(text, 0, 0, w - 4, h - 4);
    }
}

// Event and hover state.
numClicks := 0;
mouseGrabber := [];
pollWidgets := [];
pollOnceWidgets := [];
lastMouseHandlerStack := [];
wheelFocus := null;
tooltipWidget := null;
lastMouseHandler := null;
frameCounter := 0;
lastClickFrame := -1000;
lastClickPoint := [-1000, -1000, -1000];
enableTooltips := true;
// Set by the panel's init; until then the root event functions do nothing.
mainWidget := null;
screen := null;
p := null;

function quit() {
    mainWidget.destroy();
    delete getroottable().mainWidget;
}

// Adds a function or widget to the per-frame poll list; false when it is there already.
function enablePoll(a) {
    foreach (e in pollWidgets) {
        if (e == a) return false;
    }
    pollWidgets.append(a);
    return true;
}

function disablePoll(a) {
    return removeLast(pollWidgets, a);
}

// Runs a function or a widget's tick once, at the next tick.
function executeLater(a) {
    pollOnceWidgets.append(a);
    return true;
}

function tick() {
    // Swapped out first: what the entries schedule runs at the next tick.
    if (pollOnceWidgets.len() > 0) {
        var once = pollOnceWidgets;
        pollOnceWidgets = [];
        foreach (e in once) {
            var t = typeof e;
            if (t == "instance") {
                if ("tick" in e) e.tick();
            } else if (t == "function") {
                e();
            }
        }
    }
    // A copy, since ticks may end their own polling.
    if (pollWidgets.len() > 0) {
        foreach (e in clone pollWidgets) {
            var t = typeof e;
            if (t == "instance") {
                if ("tick" in e) e.tick();
            } else if (t == "function") {
                e();
            }
        }
    }
    frameCounter++;
}

function updateParams() {
    print("updateParams is not implemented\n");
}

// Collects the damage: the parts of widgets marked for redraw, clipped by their ancestors.
// r is the candidate rectangle in the parent's coordinates (null at the root).
function tracePaint(w, p, region, r) {
    if (!w._visible) return;
    p.translate(w.x, w.y);
    region.translate(w.x, w.y);
    var e = w.paintExtents();
    var cx, cy, cw, ch;
    if (r == null) {
        cx = e[0];
        cy = e[1];
        cw = e[2];
        ch = e[3];
    } else {
        cx = r[0] - w.x;
        cy = r[1] - w.y;
        cw = r[2];
        ch = r[3];
    }
    if (cx < e[0]) {
        cw -= e[0] - cx;
        cx = e[0];
    }
    if (cy < e[1]) {
        ch -= e[1] - cy;
        cy = e[1];
    }
    if (cx + cw > e[0] + e[2]) cw = e[0] + e[2] - cx;
    if (cy + ch > e[1] + e[3]) ch = e[1] + e[3] - cy;
    if (cw > 0 && ch > 0) {
        if (w.needsRedraw) {
            p.rect(cx, cy, cw, ch);
            region.rect(cx, cy, cw, ch);
        }
        var clipped = [cx, cy, cw, ch];
        foreach (c in w.children) tracePaint(c, p, region, clipped);
    }
    p.translate(-w.x, -w.y);
    region.translate(-w.x, -w.y);
}

function paintOverlay(p) {}

function overlayRegion(p) {
    return null;
}

// Repaints the damaged parts of the tree into the screen and returns the screen's handle.
function paint() {
    if (p == null) return null;
    p.push();
    p.newPath();
    drawRegion.reset();
    if (mainWidget != null) tracePaint(mainWidget, p, drawRegion, null);
    foreach (r in updateRegions) {
        drawRegion.rect(r[0], r[1], r[2], r[3]);
        p.rect(r[0], r[1], r[2], r[3]);
    }
    var overlay = overlayRegion(p);
    if (overlay != null) {
        foreach (r in overlay) {
            drawRegion.rect(r[0], r[1], r[2], r[3]);
            p.rect(r[0], r[1], r[2], r[3]);
        }
    }
    p.clip();
    updateRegions = [];
    if (mainWidget != null) mainWidget.internalPaint(p);
    paintOverlay(p);
    p.pop();
    return screen.id;
}

// Hover: enter and exit calls for the widgets that the pointer reaches or leaves.
function callMouseEnterExit(handler) {
    if (handler == lastMouseHandler) return;
    var stack = handler == null ? [] : handler.widgetStack();
    var old = lastMouseHandlerStack;
    for (var i = old.len() - 1; i >= 0; i--) {
        if (i < stack.len() && stack[i] == old[i]) break;
        old[i].internalMouseExit();
        tooltipShow(old[i], false);
    }
    for (var i = stack.len() - 1; i >= 0; i--) {
        if (i < old.len() && old[i] == stack[i]) break;
        stack[i].internalMouseEnter();
        if (stack[i].tooltip() != "") tooltipShow(stack[i], true);
    }
    lastMouseHandler = handler;
    lastMouseHandlerStack = stack;
}

function tooltipShow(obj, show) {
    if (!show) {
        if (tooltipWidget != null) tooltipWidget.show(false);
        return;
    }
    if (obj == null || obj.tooltip() == "") return;
    if (tooltipWidget == null) {
        tooltipWidget = TooltipWidget(mainWidget);
        tooltipWidget.topLevel = true;
    }
    tooltipWidget.setText(obj.tooltip());
    var tx = mousePosX + 20, ty = mousePosY + 20;
    if (tx + tooltipWidget.w > mainWidget.w) tx = mainWidget.w - tooltipWidget.w;
    if (ty + tooltipWidget.h > mainWidget.h) ty = mousePosY - 10 - tooltipWidget.h;
    tooltipWidget.showAt(tx, ty);
}

// With a grab, hover stays inside the grabbing widget.
function callMouseEnterExitXY(x, y) {
    if (mainWidget == null) return;
    var handler = null;
    if (mouseGrabber.len() > 0) {
        var g = mouseGrabber.top();
        handler = g.widgetAt(g.translateX(x), g.translateY(y));
        if (handler == null) handler = g;
    } else {
        handler = mainWidget.widgetAt(mainWidget.translateX(x), mainWidget.translateY(y));
    }
    callMouseEnterExit(handler);
}

function mouseGrabberChanged() {
    callMouseEnterExitXY(mousePosX, mousePosY);
}

// The widget holding the mouse, else the root of the tree.
function mouseTarget() {
    return mouseGrabber.len() > 0 ? mouseGrabber.top() : mainWidget;
}

// A second press of the same button within 24 frames (0.4 s at 60 Hz) and 5 pixels is a double
// click; the press after it starts afresh.
function mouseDown(x, y, b) {
    mousePosX = x;
    mousePosY = y;
    if (mainWidget == null) return;
    callMouseEnterExitXY(x, y);
    var target = mouseTarget();
    var tx = target.translateX(x), ty = target.translateY(y);
    if (frameCounter - lastClickFrame <= 24 && abs(x - lastClickPoint[0]) <= 5 && abs(y - lastClickPoint[1]) <= 5 &&
        b == lastClickPoint[2]) {
        target.internalDoubleClick(tx, ty, b);
        lastClickFrame = -1000;
        lastClickPoint = [-1000, -1000, -1000];
    } else {
        var handler = target.internalMouseDown(tx, ty, b);
        tooltipShow(handler, false);
        lastClickFrame = frameCounter;
        lastClickPoint = [x, y, b];
    }
}

function mouseUp(x, y, b) {
    mousePosX = x;
    mousePosY = y;
    if (mainWidget == null) return;
    callMouseEnterExitXY(x, y);
    var target = mouseTarget();
    target.internalMouseUp(target.translateX(x), target.translateY(y), b);
}

mousePosX := -1;
mousePosY := -1;

function absMouseX() {
    return mousePosX;
}

function absMouseY() {
    return mousePosY;
}

function mouseMove(x, y) {
    mousePosX = x;
    mousePosY = y;
    if (mainWidget == null) return;
    callMouseEnterExitXY(x, y);
    var target = mouseTarget();
    target.internalMouseMove(target.translateX(x), target.translateY(y));
    callMouseEnterExitXY(x, y);
}

function mouseDrag(x, y) {
    mouseMove(x, y);
}

// The wheel goes to the widget that last took a press or that asked for it, without dispatch.
function mouseWheel(x, y, axis, distance) {
    mousePosX = x;
    mousePosY = y;
    if (mainWidget == null) return;
    callMouseEnterExitXY(x, y);
    if (wheelFocus == null) return 0;
    wheelFocus.mouseWheel(wheelFocus.translateX(x), wheelFocus.translateY(y), axis, distance);
}

keyboardGrabber := null;
modifiers := 0;

function keyDown(key) {
    if (keyboardGrabber == null) return false;
    return keyboardGrabber.keyDown(key);
}

function keyUp(key) {
    if (keyboardGrabber == null) return false;
    return keyboardGrabber.keyUp(key);
}

function textInput(str) {
    if (keyboardGrabber == null) return false;
    return keyboardGrabber.textInput(str);
}

function setModifiers(mask) {
    modifiers = mask;
    return true;
}

// The parameter bound to the widget under the point, -1 for none.
function paramAt(x, y) {
    if (mainWidget == null) return -1;
    var w = mainWidget.widgetAt(x - mainWidget.globalX(), y - mainWidget.globalY());
    return w == null ? -1 : w.param;
}

// The pointer left the panel: every hovered widget gets its exit.
function mouseExit() {
    if (mainWidget != null) callMouseEnterExit(null);
}

tick();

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

// The name of the first root class p is an instance of, else p's type name.
function classOf(p) {
    if (typeof p == "instance") {
        foreach (name, value in getroottable()) {
            if (typeof value == "class" && p instanceof value) return name;
        }
    }
    return typeof p;
}

// ":" + name for every root class p is an instance of, else p's type name.
function classOfEx(p) {
    var names = "";
    if (typeof p == "instance") {
        foreach (name, value in getroottable()) {
            if (typeof value == "class" && p instanceof value) names += ":" + name;
        }
    }
    return names == "" ? typeof p : names;
}

// The root name whose value is p, else "object".
function nameOf(p) {
    foreach (name, value in getroottable()) {
        if (value == p) return name;
    }
    return "object";
}
