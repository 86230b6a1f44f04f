// Widget core of the GUI toolkit: the widget tree, event dispatch with mouse grabs, hover
// tracking and double clicks, per-frame polling, damage-region painting into the one screen
// image, transitions, tooltips, and the root functions through which the editor drives the GUI;
// and the standard widgets built on it (in two sections, where the main body defines them).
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
        if (!enabled || !_visible) {
            // The hook never hears this release, but the press it ends is over: left set, the
            // press state would swallow every later press once the widget is back.
            if (clickOnceState == b) clickOnceState = null;
            return null;
        }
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

// ---------------------------------------------------------------------------------------------
// Standard widgets: labels, an in-place text editor, buttons, image sliders, value boxes, combo
// boxes and menus. Widgets bound to a parameter (`bindParam`) show it whoever changed it, and
// every change they make sits inside a host edit gesture (automateStart ... automateEnd), so
// that hosts record automation and touch modes see the whole edit.

// A host edit gesture around changes of a bound parameter; nothing for an unbound widget.
function paramGestureStart(index) {
    if (index >= 0) automateStart(index);
}

function paramGestureEnd(index) {
    if (index >= 0) automateEnd(index);
}

// Shift asks for finer steps.
function shiftHeld() {
    return (modifiers & Key.MODIFIER_SHIFT) != 0;
}

// Control or Command asks for the default value.
function resetModifierHeld() {
    return (modifiers & (Key.MODIFIER_CONTROL | Key.MODIFIER_COMMAND)) != 0;
}

// A parameter's display text without its unit: the last two characters go.
function chopUnit(text) {
    return text.len() > 2 ? text.slice(0, text.len() - 2) : "";
}

// [width, height above the baseline] of text in face at size, stretched by sx and sy.
function widgetTextSize(face, size, sx, sy, text) {
    if (screen == null) return [0, 0];
    var m = Painter(screen);
    m.setFont(face, "", size * sx, size * sy);
    var s = m.textSize(text);
    m.destroy();
    return s;
}

// A filled triangle of the given size centred on (cx, cy), pointing "up", "down", "left" or
// "right", in the painter's current colour.
function paintArrow(p, cx, cy, size, direction) {
    var d = size / 2.0;
    p.newPath();
    if (direction == "up") {
        p.moveTo(cx - d, cy + d / 2);
        p.lineTo(cx + d, cy + d / 2);
        p.lineTo(cx, cy - d / 2);
    } else if (direction == "down") {
        p.moveTo(cx - d, cy - d / 2);
        p.lineTo(cx + d, cy - d / 2);
        p.lineTo(cx, cy + d / 2);
    } else if (direction == "left") {
        p.moveTo(cx + d / 2, cy - d);
        p.lineTo(cx + d / 2, cy + d);
        p.lineTo(cx - d / 2, cy);
    } else {
        p.moveTo(cx - d / 2, cy - d);
        p.lineTo(cx - d / 2, cy + d);
        p.lineTo(cx + d / 2, cy);
    }
    p.closePath();
    p.fill();
}

// Opens an EditLabel over the rectangle (x, y, w, h) of owner, holding the bound parameter's
// edit text; the text the user confirms goes to owner.applyEditText.
function openParamEditor(owner, face, size, x, y, w, h) {
    var host = owner.par != null ? owner.par : owner;
    var ox = owner.par != null ? owner.x : 0, oy = owner.par != null ? owner.y : 0;
    var editor = EditLabel(host);
    editor.font = face;
    editor.fontSize = size;
    editor.target = owner;
    editor.closeDestroys = true;
    editor.onChange = function(text) : (owner) {
        owner.applyEditText(text);
    };
    editor.text = getParamToEdit(owner.param);
    editor.placeOver(ox + x, oy + y, w, h);
    editor.edit();
    return editor;
}

class Label extends Widget {
    _text = "label";
    _color = null;

    constructor(parent_) {
        Widget.constructor(parent_);
        _color = ::Color(0x000000);
        // Drawn into the parent's image: a label has no pixels of its own to keep.
        isStaticContent = true;
    }
    function text_changed() {
        update();
    }
    function color_changed() {
        update();
    }
    function paint(p) {
        p.setFont(fontType, "", fontSize);
        p.setColor(_color);
        p.drawTextRect(_text, 0, 0, w, h);
    }
}

// A one-line text editor over another widget (its target). `edit` opens it with the whole text
// selected, the keyboard and the mouse taken and the window modal; Return or Enter confirms
// (onChange gets the text), Escape or a press outside gives up; either hides it again.
class EditLabel extends Label {
    target = null;
    onChange = null;
    font = "Trebuchet MS";
    fontSize = 9;
    textColor = null;
    backgroundColor = null;
    borderColor = null;
    selectionColor = null;
    cursorColor = null;
    h = 10;
    editPos = 0;
    markStart = 0;
    markEnd = 0;
    blackLine = true;
    timerCounter = 0;
    padding = 5;
    isPassword = false;
    editing = false;
    closeDestroys = false;  // an editor opened for one edit goes when it closes
    savedText = "";         // what Escape brings back
    selecting = false;      // a press inside is extending the selection

    constructor(parent_) {
        Label.constructor(parent_);
        isStaticContent = false;
        textColor = ::Color(0x000000);
        backgroundColor = ::Color(0xFFFFFF);
        borderColor = ::Color(0x000000);
        selectionColor = ::Color(255, 70);
        cursorColor = ::Color(0x000000);
        onChange = function(text) {};
    }
    function displayText() {
        if (!isPassword) return _text;
        var stars = "";
        for (var i = 0; i < _text.len(); i++) stars += "*";
        return stars;
    }
    function measure(str) {
        return ::widgetTextSize(font, fontSize, 1.2, 1.05, str);
    }
    function text_changed() {
        var n = _text.len();
        if (editPos > n) editPos = n;
        if (markStart > n) markStart = n;
        if (markEnd > n) markEnd = n;
        fitToText();
        update();
    }
    // As wide as the text at the editor's stretched size, with the padding on both sides.
    function fitToText() {
        var tw = measure(displayText())[0];
        setSize((tw + 2 * padding + 1.5).tointeger(), h);
    }
    // Sits centred over the rectangle, as high as it (parent coordinates).
    function placeOver(x_, y_, w_, h_) {
        h = h_;
        fitToText();
        moveTo((x_ + (w_ - w) / 2.0).tointeger(), y_);
    }

    function edit() {
        if (!editing) {
            editing = true;
            savedText = _text;
            clickOnceState = null;
            this.visible = true;
            raise();
            ::keyboardGrabber = this;
            grabMouse();
            enablePoll();
            ::setModal(true);
        }
        markStart = 0;
        markEnd = _text.len();
        editPos = markEnd;
        restartBlink();
    }
    function finish(confirmed) {
        if (!editing) return;
        editing = false;
        selecting = false;
        if (::keyboardGrabber == this) ::keyboardGrabber = null;
        while (hasGrab > 0 && releaseMouse()) {}
        hasClickGrab = 0;
        clickOnceState = null;
        disablePoll();
        ::setModal(false);
        if (!confirmed) _text = savedText;
        this.visible = false;
        if (target != null) target.visible = true;
        if (confirmed) onChange(_text);
        if (closeDestroys) destroyLater();
    }
    function destroy() {
        closeDestroys = false;
        finish(false);
        Label.destroy();
    }

    // Editing.
    function hasSelection() {
        return markStart != markEnd;
    }
    function restartBlink() {
        blackLine = true;
        timerCounter = 0;
        update();
    }
    // Moves the cursor; extending keeps the selection's other end where it was.
    function moveCursor(to, extend) {
        to = ::clamp(to, 0, _text.len());
        if (extend) {
            var anchor = !hasSelection() ? editPos : (editPos == markStart ? markEnd : markStart);
            editPos = to;
            markStart = anchor < to ? anchor : to;
            markEnd = anchor < to ? to : anchor;
        } else {
            editPos = to;
            markStart = to;
            markEnd = to;
        }
        restartBlink();
    }
    function replaceSelection(str) {
        _text = _text.slice(0, markStart) + str + _text.slice(markEnd);
        editPos = markStart + str.len();
        markStart = editPos;
        markEnd = editPos;
        fitToText();
        restartBlink();
    }
    // The character boundary nearest to x (widget coordinates).
    function indexAt(px) {
        var shown = displayText();
        var best = 0, bestDistance = 1000000.0;
        for (var i = 0; i <= shown.len(); i++) {
            var d = ::fabs(padding + measure(shown.slice(0, i))[0] - px);
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    }

    // Keys: up and down stay with the host; every other key belongs to the editor while it is
    // open (typed characters arrive through textInput).
    function keyDown(key) {
        if (!editing || key == "up" || key == "down") return false;
        var shift = ::shiftHeld();
        switch (key) {
            case "escape": finish(false); break;
            case "return":
            case "enter": finish(true); break;
            case "left": moveCursor(hasSelection() && !shift ? markStart : editPos - 1, shift); break;
            case "right": moveCursor(hasSelection() && !shift ? markEnd : editPos + 1, shift); break;
            case "home": moveCursor(0, shift); break;
            case "end": moveCursor(_text.len(), shift); break;
            case "backspace":
                if (!hasSelection() && editPos > 0) markStart = editPos - 1;
                replaceSelection("");
                break;
            case "delete":
                if (!hasSelection() && editPos < _text.len()) markEnd = editPos + 1;
                replaceSelection("");
                break;
        }
        return true;
    }
    function keyUp(key) {
        return editing && key != "up" && key != "down";
    }
    // Only the first printable ASCII character of the text is taken.
    function textInput(str) {
        if (!editing) return false;
        for (var i = 0; i < str.len(); i++) {
            var c = str[i];
            if (c < 32 || c > 126) continue;
            if (c >= 'a' && c <= 'z' && ::shiftHeld()) c -= 32;
            replaceSelection(::format("%c", c));
            break;
        }
        return true;
    }

    // Mouse: a press inside places the cursor (with Shift extends the selection), a press
    // outside gives up.
    function mouseDown(px, py, b) {
        if (!editing) return false;
        if (!contains(px, py)) {
            finish(false);
            return true;
        }
        moveCursor(indexAt(px), ::shiftHeld());
        selecting = true;
        return true;
    }
    function mouseMove(px, py) {
        if (!editing || !selecting) return false;
        moveCursor(indexAt(px), true);
        return true;
    }
    function mouseUp(px, py, b) {
        selecting = false;
        onMouseUp(this);
        return editing;
    }
    function mouseDoubleClick(px, py, b) {
        edit();
        return true;
    }
    // The cursor line blinks every 25 frames.
    function tick() {
        if (!editing) return;
        timerCounter++;
        if (timerCounter >= 25) {
            timerCounter = 0;
            blackLine = !blackLine;
            update();
        }
    }

    function paint(p) {
        var shown = displayText();
        if (editing) {
            p.setColor(backgroundColor);
            p.rect(0, 0, w, h);
            p.fill();
            p.lineWidth = 1;
            p.setColor(borderColor);
            p.recti(0, 0, w, h);
            p.stroke();
        }
        p.setFont(font, "", fontSize * 1.2, fontSize * 1.05);
        if (editing && hasSelection()) {
            var x0 = padding + p.textSize(shown.slice(0, markStart))[0];
            var x1 = padding + p.textSize(shown.slice(0, markEnd))[0];
            p.setColor(selectionColor);
            p.rect(x0, 1, x1 - x0, h - 2);
            p.fill();
        }
        p.setColor(textColor);
        p.drawTextRectPos(shown, padding, 0, w - 2 * padding, h, 0, 0.5);
        if (editing && blackLine) {
            var cx = (padding + p.textSize(shown.slice(0, editPos))[0]).tointeger() + 0.5;
            p.setColor(cursorColor);
            p.lineWidth = 1;
            p.newPath();
            p.line(cx, 2, cx, h - 2);
            p.stroke();
        }
    }
}

class ImageWidget extends Widget {
    image = null;

    function paint(p) {
        if (image != null && image.valid) p.drawImage(image, 0, 0);
    }
}

// A rounded push button; onClick runs when a press is released over it.
class Button extends Widget {
    _text = "Button";
    color = null;
    pressed = false;
    num = 0;
    onClick = null;

    constructor(parent_) {
        Widget.constructor(parent_);
        color = ::COLOR_BUTTON_DEFAULT;
        updateOnHover = true;
        onClick = function(button) {};
    }
    function text_changed() {
        update();
    }
    // The body: dark fill, when lit a gradient of the colour, and the ring.
    function paintFace(p, lit) {
        p.newPath();
        p.roundRect(1, 1, w - 2, h - 2, 3);
        p.setColor(::COLOR_BUTTON_INACTIVE);
        p.fill();
        if (lit) {
            var g = ::Pattern().createLinear(0, 0, 0, h);
            g.addColor(0.0, color);
            g.addColor(0.5, color.brighter(0.1));
            g.addColor(1.0, color);
            p.newPath();
            p.roundRect(1, 1, w - 2, h - 2, 3);
            p.setPattern(g);
            p.fill();
            g.destroy();
        }
        p.lineWidth = 1.2;
        p.newPath();
        p.roundRect(0.6, 0.6, w - 1.2, h - 1.2, 5);
        if (lit) {
            p.setColor(::COLOR_BUTTON_ACTIVE_RING);
        } else if (isHovered) {
            p.setColor(1.0, 1.0, 1.0, 0.35);
        } else {
            p.setColor(::COLOR_BUTTON_INACTIVE_RING);
        }
        p.stroke();
    }
    // White gloss over the upper 40 %.
    function paintGloss(p) {
        var gh = h * 0.4;
        var g = ::Pattern().createLinear(0, 0, 0, gh);
        g.addColor(0.0, 1.0, 1.0, 1.0, isHovered ? 0.3 : 0.22);
        g.addColor(1.0, 1.0, 1.0, 1.0, 0.04);
        p.push();
        p.rect(0, 0, w, gh);
        p.clip();
        p.newPath();
        p.roundRect(1, 1, w - 2, h - 2, 3);
        p.setPattern(g);
        p.fill();
        p.pop();
        g.destroy();
    }
    function paint(p) {
        paintFace(p, pressed);
        p.setFont("Trebuchet MS", "", 9);
        p.setColor(::COLOR_BUTTON_TEXT);
        p.drawTextRect(_text, 0, 0, w, h);
        paintGloss(p);
    }
    function mouseDown(px, py, b) {
        pressed = true;
        update();
        return true;
    }
    function mouseMove(px, py) {
        if (pressed) ::numClicks++;
        return pressed;
    }
    function mouseUp(px, py, b) {
        var clicked = pressed && contains(px, py);
        if (pressed) {
            pressed = false;
            update();
        }
        if (clicked) onClick(this);
        onMouseUp(this);
        return true;
    }
}

// A button that stays in or out. Bound to a parameter it shows the parameter (on at 0.5 and
// above) and sets it to 1 or 0; the host sees the press and release as one edit gesture.
class ToggleButton extends Button {
    checked = false;
    onToggle = null;

    constructor(parent_) {
        Button.constructor(parent_);
        onToggle = function(button) {
            if (param >= 0) ::setParameter(param, checked ? 1.0 : 0.0);
            action();
        };
    }
    function bindParam(paramName) {
        Widget.bindParam(paramName);
        update();
    }
    function update() {
        if (param >= 0) checked = ::getParameter(param) >= 0.5;
        Widget.update();
    }
    function paint(p) {
        Button.paint(p);
        if (!checked) return;
        var c = color.brighter(0.2);
        p.lineWidth = 2;
        p.newPath();
        p.roundRect(1, 1, w - 2, h - 2, 4);
        p.setColor(c.r, c.g, c.b, 0.2);
        p.stroke();
    }
    function mouseDown(px, py, b) {
        pressed = true;
        ::paramGestureStart(param);
        onClick(this);
        update();
        return true;
    }
    // The change goes to the host before the gesture ends, so that it is recorded with it; a
    // release away from the button changes nothing.
    function mouseUp(px, py, b) {
        if (pressed) {
            pressed = false;
            if (contains(px, py)) {
                checked = !checked;
                onToggle(this);
            }
            ::paramGestureEnd(param);
            update();
        }
        onMouseUp(this);
        return true;
    }
    // A release the core does not pass on (hidden or disabled meanwhile) still ends the gesture.
    function internalMouseUp(px, py, b) {
        var r = Widget.internalMouseUp(px, py, b);
        if (pressed && (!enabled || !_visible)) {
            pressed = false;
            ::paramGestureEnd(param);
        }
        return r;
    }
    function destroy() {
        if (pressed) {
            pressed = false;
            ::paramGestureEnd(param);
        }
        Button.destroy();
    }
}

// A flat button for preset lists: a thin frame, a light and a dark band, the text on the left.
class PresetButton extends Button {
    constructor(parent_) {
        Button.constructor(parent_);
        clickOnce = false;
    }
    function paint(p) {
        var half = ((h - 2) / 2).tointeger();
        p.setColor(0xFFFFFF, pressed ? 10 : 24);
        p.rect(1, 1, w - 2, half);
        p.fill();
        p.setColor(0x000000, pressed ? 110 : 70);
        p.rect(1, 1 + half, w - 2, h - 2 - half);
        p.fill();
        p.lineWidth = 1;
        p.setColor(isHovered ? 0x909090 : 0x505050);
        p.recti(0, 0, w, h);
        p.stroke();
        p.setFont("Trebuchet MS", "", 9 * 1.2, 9);
        p.setColor(0xCCCCCC, 240);
        p.drawTextRectPos(_text, 6, 0, w - 12, h, 0, 0.5);
    }
}

// A vertical image slider: the handle image travels over the height minus its own, top is 1. A
// press drags it (Shift: each change a 3.6th), Control or Command with the press or a double
// click resets it to the default. Bound to a parameter it shows and sets the parameter.
class Slider extends Widget {
    imgHandle = null;
    pressed = false;
    value = 0.0;
    oldval = 0.0;
    defaultValue = 0.0;
    lastX = 0;
    lastY = 0;
    onChange = null;
    dragValue = 0.0;  // the drag's unclamped position, so the handle meets the pointer again

    constructor(parent_) {
        Widget.constructor(parent_);
        onChange = function(slider) {};
    }
    function bindParam(paramName) {
        Widget.bindParam(paramName);
        defaultValue = ::getParameterDefault(param);
        update();
    }
    function update() {
        if (param >= 0) value = ::getParameter(param);
        Widget.update();
    }
    function setValue(v) {
        value = ::clamp01(v).tofloat();
        if (param >= 0) ::setParameter(param, value);
        onChange(this);
        update();
    }
    // One whole edit: its own gesture, unless a drag holds one open already.
    function editOnce(v) {
        v = ::clamp01(v).tofloat();
        if (v == value) return;
        if (pressed) return setValue(v);
        ::paramGestureStart(param);
        setValue(v);
        ::paramGestureEnd(param);
    }
    // One wheel or arrow step of units: 0.036 each, 0.01 with Shift.
    function stepBy(units) {
        editOnce(value + units * (::shiftHeld() ? 0.01 : 0.036));
    }
    // Text confirmed in an edit box, read by the parameter's own parser.
    function applyEditText(text) {
        if (param < 0) return;
        ::paramGestureStart(param);
        ::setParamFromEdit(param, text);
        ::paramGestureEnd(param);
        update();
        onChange(this);
    }

    // Geometry of the handle; without an image a plain bar stands in.
    function handleWidth() {
        return imgHandle != null ? imgHandle.width : w;
    }
    function handleHeight() {
        return imgHandle != null ? imgHandle.height : 8;
    }
    function handleX() {
        return (w - handleWidth()) / 2;
    }
    function handleY() {
        return ((1.0 - value) * (h - handleHeight()) + 0.5).tointeger();
    }
    // The change of value for a pointer motion: the handle follows the pointer.
    function dragDelta(dx, dy) {
        var travel = h - handleHeight();
        return travel > 0 ? -dy / travel.tofloat() : 0.0;
    }

    function paintHandle(p, alpha) {
        var hx = handleX(), hy = handleY();
        if (imgHandle != null) {
            p.drawImageWithAlpha(imgHandle, hx, hy, alpha);
            return;
        }
        p.newPath();
        p.roundRect(hx, hy, handleWidth(), handleHeight(), 2);
        p.setColor(0.85, 0.85, 0.85, 0.9 * alpha);
        p.fill();
    }
    function paint(p) {
        paintHandle(p, 1.0);
    }

    function mouseDown(px, py, b) {
        if (::resetModifierHeld()) {
            editOnce(defaultValue);
            return true;
        }
        pressed = true;
        oldval = value;
        dragValue = value;
        lastX = px;
        lastY = py;
        ::paramGestureStart(param);
        return true;
    }
    function mouseMove(px, py) {
        if (!pressed) return false;
        var d = dragDelta(px - lastX, py - lastY);
        lastX = px;
        lastY = py;
        if (::shiftHeld()) d /= 3.6;
        dragValue += d;
        var v = ::clamp01(dragValue).tofloat();
        if (v != value) setValue(v);
        return true;
    }
    function mouseUp(px, py, b) {
        if (pressed) {
            pressed = false;
            ::paramGestureEnd(param);
        }
        onMouseUp(this);
        return true;
    }
    function mouseDoubleClick(px, py, b) {
        editOnce(defaultValue);
        return true;
    }
    // A release the core does not pass on (hidden or disabled meanwhile) still ends the gesture.
    function internalMouseUp(px, py, b) {
        var r = Widget.internalMouseUp(px, py, b);
        if (pressed && (!enabled || !_visible)) {
            pressed = false;
            ::paramGestureEnd(param);
        }
        return r;
    }
    function destroy() {
        if (pressed) {
            pressed = false;
            ::paramGestureEnd(param);
        }
        Widget.destroy();
    }
}

// The horizontal slider: left is 0.
class HSlider extends Slider {
    function handleWidth() {
        return imgHandle != null ? imgHandle.width : 8;
    }
    function handleHeight() {
        return imgHandle != null ? imgHandle.height : h;
    }
    function handleX() {
        return (value * (w - handleWidth()) + 0.5).tointeger();
    }
    function handleY() {
        return (h - handleHeight()) / 2;
    }
    function dragDelta(dx, dy) {
        var travel = w - handleWidth();
        return travel > 0 ? dx / travel.tofloat() : 0.0;
    }
}

// A slider whose handle carries the parameter's text. The wheel steps it by 0.036 a unit (0.01
// with Shift); a double click edits the value as text over the handle. `disable` greys it out
// and ignores input.
class TVSlider extends Slider {
    disable = false;
    valueFontSize = 9;

    function valueText() {
        return ::getParamString(param);
    }
    function paint(p) {
        paintHandle(p, disable ? 0.4 : 1.0);
        if (param < 0) return;
        p.setFont(::eurostileFontName, "", valueFontSize);
        p.setColor(0xFFFFFF, disable ? 90 : 230);
        p.drawTextRect(valueText(), handleX(), handleY(), handleWidth(), handleHeight());
    }
    function mouseDown(px, py, b) {
        return disable ? false : Slider.mouseDown(px, py, b);
    }
    function mouseWheel(px, py, axis, distance) {
        if (disable) return false;
        stepBy(distance);
        return true;
    }
    function mouseDoubleClick(px, py, b) {
        if (disable) return false;
        if (param < 0) return Slider.mouseDoubleClick(px, py, b);
        ::openParamEditor(this, ::eurostileFontName, 8, handleX(), handleY(), handleWidth(), handleHeight());
        return true;
    }
}

// The horizontal twin of TVSlider; its text leaves the unit out.
class HTVSlider extends HSlider {
    disable = false;
    valueFontSize = 8;

    function valueText() {
        return ::chopUnit(::getParamString(param));
    }
    function paint(p) {
        TVSlider.paint(p);
    }
    function mouseDown(px, py, b) {
        return TVSlider.mouseDown(px, py, b);
    }
    function mouseWheel(px, py, axis, distance) {
        return TVSlider.mouseWheel(px, py, axis, distance);
    }
    function mouseDoubleClick(px, py, b) {
        return TVSlider.mouseDoubleClick(px, py, b);
    }
}

// A small engraved label: a shadow, a faint highlight and the text.
class TPLabel extends Label {
    constructor(parent_) {
        Label.constructor(parent_);
        fontType = "Trebuchet MS";
        fontSize = 8;
    }
    // px places the text in the box: 0.5 centred, 0 on the left.
    function paintLayers(p, px) {
        p.setFont(fontType, "", fontSize * 1.2, fontSize * 1.05);
        p.setColor(0x000000, 128);
        p.drawTextRectPos(_text, 1, 1, w, h, px, 0.5);
        p.setColor(0xFFFFFF, 32);
        p.drawTextRectPos(_text, 1, 0, w, h, px, 0.5);
        p.setColor(0xFFFFFF, 180);
        p.drawTextRectPos(_text, 0, 0, w, h, px, 0.5);
    }
    function paint(p) {
        paintLayers(p, 0.5);
    }
}

// A value field with arrows: a drag changes it by 0.0025 a pixel (Shift: a 3.6th of that), the
// wheel and the arrows by 0.036 a step (0.01 with Shift); a double click edits it as text.
class ValueBox extends Slider {
    constructor(parent_) {
        Slider.constructor(parent_);
        updateOnHover = true;
    }
    function dragDelta(dx, dy) {
        return -dy * 0.0025;
    }
    function arrowWidth() {
        return w < 36 ? w / 3 : 12;
    }
    // The step of the arrow under the point: 1 up, -1 down, 0 off the arrows.
    function arrowAt(px, py) {
        if (px < w - arrowWidth()) return 0;
        return py < h / 2 ? 1 : -1;
    }
    // Where the text and its editor go.
    function fieldRect() {
        return [0, 0, w - arrowWidth(), h];
    }
    function valueText() {
        return param >= 0 ? ::chopUnit(::getParamString(param)) : ::format("%.2f", value);
    }
    function paintArrows(p) {
        var aw = arrowWidth();
        ::paintArrow(p, w - aw / 2.0, h / 4.0 + 1, aw / 2.0, "up");
        ::paintArrow(p, w - aw / 2.0, h * 0.75 - 1, aw / 2.0, "down");
    }
    function paint(p) {
        p.newPath();
        p.roundRect(0.5, 0.5, w - 1, h - 1, 3);
        p.setColor(::COLOR_BUTTON_INACTIVE);
        p.fillPreserve();
        p.lineWidth = 1;
        p.setColor(isHovered || pressed ? ::COLOR_BUTTON_ACTIVE_RING : ::COLOR_BUTTON_INACTIVE_RING);
        p.stroke();
        var f = fieldRect();
        p.setFont(::eurostileFontName, "", 9);
        p.setColor(::COLOR_BUTTON_TEXT);
        p.drawTextRect(valueText(), f[0], f[1], f[2], f[3]);
        p.setColor(isHovered ? ::COLOR_COMBO_TEXT : ::COLOR_COMBO_TRIANGLE);
        paintArrows(p);
    }
    function mouseDown(px, py, b) {
        var a = arrowAt(px, py);
        if (a == 0 || ::resetModifierHeld()) return Slider.mouseDown(px, py, b);
        stepBy(a);
        return true;
    }
    function mouseWheel(px, py, axis, distance) {
        stepBy(distance);
        return true;
    }
    // Quick clicks on an arrow keep stepping; elsewhere a double click opens the editor.
    function mouseDoubleClick(px, py, b) {
        if (arrowAt(px, py) != 0) return mouseDown(px, py, b);
        if (param < 0) return Slider.mouseDoubleClick(px, py, b);
        var f = fieldRect();
        ::openParamEditor(this, "Trebuchet MS", 9, f[0], f[1], f[2], f[3]);
        return true;
    }
}

// The value box with its arrows left and right, dragged sideways.
class HValueBox extends ValueBox {
    function dragDelta(dx, dy) {
        return dx * 0.0025;
    }
    function arrowAt(px, py) {
        var aw = arrowWidth();
        if (px < aw) return -1;
        return px >= w - aw ? 1 : 0;
    }
    function fieldRect() {
        var aw = arrowWidth();
        return [aw, 0, w - 2 * aw, h];
    }
    function paintArrows(p) {
        var aw = arrowWidth();
        ::paintArrow(p, aw / 2.0, h / 2.0, aw / 2.0, "left");
        ::paintArrow(p, w - aw / 2.0, h / 2.0, aw / 2.0, "right");
    }
}

// Menus: rows of menuDistance pixels inside a 1-pixel edge.
function menuRowAt(m, px, py) {
    if (!m.contains(px, py)) return -1;
    var row = ((py - 1) / m.menuDistance).tointeger();
    return row >= 0 && row < m.rowCount() ? row : -1;
}

// The pointer went more than 3 pixels from the press that opened the menu (panel coordinates).
function menuFar(m, px, py) {
    return fabs(px + m.globalX() - m.pressX) > 3 || fabs(py + m.globalY() - m.pressY) > 3;
}

// Room for the widest text, its mark on the left and a folder arrow on the right.
function menuWidth(texts, padding, minWidth) {
    var widest = 0;
    foreach (t in texts) {
        var tw = widgetTextSize("Trebuchet MS", 10, 1.0, 1.0, t)[0];
        if (tw > widest) widest = tw;
    }
    var mw = (widest + 2 * padding + 16).tointeger();
    return mw < minWidth ? minWidth : mw;
}

function paintMenuFrame(p, w, h) {
    p.setColor(COLOR_COMBO_MENU_BACKGROUND);
    p.rect(0, 0, w, h);
    p.fill();
    p.lineWidth = 1;
    p.setColor(COLOR_COMBO_MENU_EDGE);
    p.recti(0, 0, w, h);
    p.stroke();
    p.setFont("Trebuchet MS", "", 10);
}

// Row index: the highlight under the pointer, the mark of the current item, the text, and an
// arrow for a folder.
function paintMenuRow(p, m, index, text, hovered, marked, folder) {
    var y = 1 + index * m.menuDistance, rh = m.menuDistance, pad = m.menuPadding;
    if (hovered) {
        p.setColor(COLOR_COMBO_TEXT);
        p.rect(1, y, m.w - 2, rh);
        p.fill();
    }
    p.setColor(hovered ? COLOR_COMBO_MENU_SELECTION_TEXT : COLOR_COMBO_MENU_TEXT);
    // The mark, drawn: the fonts the menus ask for need not have the "●" glyph.
    if (marked) {
        p.newPath();
        p.circle((pad + 4) / 2.0, y + rh / 2.0, 2.5);
        p.fill();
    }
    p.drawTextRectPos(text, pad + 4, y, m.w - 2 * pad - 16, rh, 0, 0.5);
    if (folder) paintArrow(p, m.w - pad, y + rh / 2.0, 6, "right");
}

// The levels of a menu of "/"-separated strings: the entries {name, path, folder} directly below
// prefix, in the order they first appear, folders first when asked.
function menuEntries(items, prefix, foldersFirst) {
    var all = [], seen = {};
    var n = prefix.len();
    foreach (s in items) {
        if (typeof s != "string" || s.len() <= n || s.slice(0, n) != prefix) continue;
        var rest = s.slice(n);
        var slash = rest.find("/");
        if (slash == null) {
            all.append({name = rest, path = s, folder = false});
        } else if (slash > 0 && slash < rest.len() - 1) {
            var name = rest.slice(0, slash);
            if (!(name in seen)) {
                seen[name] := true;
                all.append({name = name, path = prefix + name, folder = true});
            }
        }
    }
    if (!foldersFirst) return all;
    var ordered = [];
    foreach (e in all) {
        if (e.folder) ordered.append(e);
    }
    foreach (e in all) {
        if (!e.folder) ordered.append(e);
    }
    return ordered;
}

// The drop-down list of a ComboBox (its owner), or of a script that opens one itself. `popup`
// shows it with the mouse and the keyboard taken. The release of the press that opened it
// chooses only once the pointer has moved more than 3 pixels, so that press, drag and release
// choose, and a click opens it for a second click to choose.
class ComboBoxMenu extends Widget {
    owner = null;
    items = null;
    selectedIndex = -1;
    hoverIndex = -1;
    menuPadding = 10;
    menuDistance = 20;
    pressX = 0;
    pressY = 0;
    armed = false;
    open = false;

    constructor(parent_) {
        Widget.constructor(parent_);
        topLevel = true;
        _visible = false;
        items = [];
    }
    function rowCount() {
        return items.len();
    }
    function menuHeight() {
        return rowCount() * menuDistance + 2;
    }
    // Opens at (x, y) of the parent, kept inside it, at least minWidth wide, after a press at the
    // panel point (px, py).
    function popup(x_, y_, minWidth, px, py) {
        var mw = ::menuWidth(items, menuPadding, minWidth), mh = menuHeight();
        if (par != null) {
            x_ = ::clamp(x_, 0, par.w > mw ? par.w - mw : 0);
            y_ = ::clamp(y_, 0, par.h > mh ? par.h - mh : 0);
        }
        setGeometry(x_, y_, mw, mh);
        pressX = px;
        pressY = py;
        armed = false;
        hoverIndex = -1;
        open = true;
        this.visible = true;
        raise();
        grabMouse();
        enablePoll();
        ::keyboardGrabber = this;
    }
    function close() {
        if (!open) return;
        open = false;
        while (hasGrab > 0 && releaseMouse()) {}
        hasClickGrab = 0;
        clickOnceState = null;
        disablePoll();
        if (::keyboardGrabber == this) ::keyboardGrabber = null;
        if (::wheelFocus == this) ::wheelFocus = owner;
        destroyLater();
        if (owner != null) owner.menuClosed();
    }
    // Closes without a choice.
    function dismiss() {
        setHover(-1);
        close();
    }
    function choose(index) {
        selectedIndex = index;
        close();
        if (owner != null) owner.choose(index);
    }
    function setHover(index) {
        if (index == hoverIndex) return;
        hoverIndex = index;
        update();
        if (owner != null) owner.menuHover(index);
    }
    // The owner went away or out of sight.
    function tick() {
        if (owner != null && (owner.par == null || !owner.globalVisible())) dismiss();
    }

    function mouseMove(px, py) {
        if (!armed && ::menuFar(this, px, py)) armed = true;
        setHover(::menuRowAt(this, px, py));
        return true;
    }
    function mouseDown(px, py, b) {
        if (!contains(px, py)) {
            dismiss();
            return true;
        }
        armed = true;
        setHover(::menuRowAt(this, px, py));
        return true;
    }
    function mouseUp(px, py, b) {
        if (!open || (!armed && !::menuFar(this, px, py))) return true;
        var row = ::menuRowAt(this, px, py);
        if (row >= 0) {
            choose(row);
        } else if (!contains(px, py)) {
            dismiss();
        }
        return true;
    }
    function keyDown(key) {
        var last = rowCount() - 1;
        switch (key) {
            case "escape": dismiss(); return true;
            case "up": setHover(hoverIndex <= 0 ? 0 : hoverIndex - 1); return true;
            case "down": setHover(hoverIndex >= last ? last : hoverIndex + 1); return true;
            case "return":
            case "enter":
                if (hoverIndex >= 0) choose(hoverIndex);
                return true;
        }
        return false;
    }
    function keyUp(key) {
        return key == "escape" || key == "up" || key == "down" || key == "return" || key == "enter";
    }
    function paint(p) {
        ::paintMenuFrame(p, w, h);
        foreach (i, item in items) ::paintMenuRow(p, this, i, item, i == hoverIndex, i == selectedIndex, false);
    }
}

// A hierarchical pop-up menu of strings in which "/" separates folders ("Factory/Bass/Deep").
// Each level lists its folders and items (folders first when foldersFirst is set); a folder's
// submenu opens when the pointer comes onto it; choosing an item gives its whole path to the top
// menu's onSelect. The item equal to the top menu's `current`, and the folders on its way, are
// marked. Only the top menu holds the mouse; it passes events to the level under the pointer.
class Menu extends Widget {
    items = null;
    foldersFirst = false;
    current = "";
    onSelect = null;
    entries = null;
    parentMenu = null;
    subMenu = null;
    subIndex = -1;
    hoverIndex = -1;
    menuPadding = 10;
    menuDistance = 20;
    pressX = 0;
    pressY = 0;
    armed = false;
    open = false;

    constructor(parent_) {
        Widget.constructor(parent_);
        topLevel = true;
        _visible = false;
        items = [];
        entries = [];
        onSelect = function(path) {};
    }
    function rowCount() {
        return entries.len();
    }
    function topMenu() {
        return parentMenu == null ? this : parentMenu.topMenu();
    }
    function isMarked(e) {
        var c = topMenu().current;
        if (!e.folder) return e.path == c;
        var prefix = e.path + "/";
        return c.len() > prefix.len() && c.slice(0, prefix.len()) == prefix;
    }
    // Shows this level at (x, y) of the parent, kept inside it.
    function place(x_, y_) {
        var names = [];
        foreach (e in entries) names.append(e.name);
        var mw = ::menuWidth(names, menuPadding, 0), mh = rowCount() * menuDistance + 2;
        if (par != null) {
            x_ = ::clamp(x_, 0, par.w > mw ? par.w - mw : 0);
            y_ = ::clamp(y_, 0, par.h > mh ? par.h - mh : 0);
        }
        setGeometry(x_, y_, mw, mh);
        this.visible = true;
        raise();
    }
    // Opens at (x, y) of the parent after a press at the panel point (px, py) (none given: the
    // first release chooses); false when there is nothing to show.
    function popup(x_, y_, px = -1000, py = -1000) {
        closeAll();
        entries = ::menuEntries(items, "", foldersFirst);
        if (entries.len() == 0) return false;
        place(x_, y_);
        pressX = px;
        pressY = py;
        armed = false;
        hoverIndex = -1;
        open = true;
        grabMouse();
        ::keyboardGrabber = this;
        return true;
    }
    // The folder's level beside its row: on the right, or on the left when there is no room.
    function openSub(index) {
        if (subIndex == index) return;
        closeSub();
        var m = ::Menu(par);
        m.parentMenu = this;
        m.items = items;
        m.foldersFirst = foldersFirst;
        m.menuPadding = menuPadding;
        m.menuDistance = menuDistance;
        m.entries = ::menuEntries(items, entries[index].path + "/", foldersFirst);
        subMenu = m;
        subIndex = index;
        var sx = x + w - 2;
        m.place(sx, y + index * menuDistance);
        if (m.x < sx) m.moveTo(x - m.w + 2 < 0 ? 0 : x - m.w + 2, m.y);
    }
    function closeSub() {
        if (subMenu == null) return;
        subMenu.closeSub();
        subMenu.destroyLater();
        subMenu = null;
        subIndex = -1;
    }
    function closeAll() {
        var top = topMenu();
        top.closeSub();
        if (!top.open) return;
        top.open = false;
        while (top.hasGrab > 0 && top.releaseMouse()) {}
        top.hasClickGrab = 0;
        top.clickOnceState = null;
        if (::keyboardGrabber == top) ::keyboardGrabber = null;
        top.hoverIndex = -1;
        top.visible = false;
    }
    function choose(path) {
        closeAll();
        current = path;
        onSelect(path);
    }
    // The open level under the panel point, deepest first.
    function menuAt(gx, gy) {
        var m = subMenu != null ? subMenu.menuAt(gx, gy) : null;
        if (m != null) return m;
        return contains(gx - globalX(), gy - globalY()) ? this : null;
    }
    function hoverAt(px, py) {
        var row = ::menuRowAt(this, px, py);
        if (row != hoverIndex) {
            hoverIndex = row;
            update();
        }
        if (row < 0) return;
        if (entries[row].folder) {
            openSub(row);
        } else {
            closeSub();
        }
    }

    // Events reach the top menu only (it holds the mouse).
    function mouseMove(px, py) {
        if (!armed && ::menuFar(this, px, py)) armed = true;
        var gx = px + globalX(), gy = py + globalY();
        var m = menuAt(gx, gy);
        if (m != null) m.hoverAt(gx - m.globalX(), gy - m.globalY());
        return true;
    }
    function mouseDown(px, py, b) {
        var gx = px + globalX(), gy = py + globalY();
        var m = menuAt(gx, gy);
        if (m == null) {
            closeAll();
            return true;
        }
        armed = true;
        m.hoverAt(gx - m.globalX(), gy - m.globalY());
        return true;
    }
    function mouseUp(px, py, b) {
        if (!open || (!armed && !::menuFar(this, px, py))) return true;
        var gx = px + globalX(), gy = py + globalY();
        var m = menuAt(gx, gy);
        if (m == null) {
            closeAll();
            return true;
        }
        var row = ::menuRowAt(m, gx - m.globalX(), gy - m.globalY());
        if (row >= 0 && !m.entries[row].folder) choose(m.entries[row].path);
        return true;
    }
    function keyDown(key) {
        if (key != "escape") return false;
        closeAll();
        return true;
    }
    function keyUp(key) {
        return key == "escape";
    }
    function destroy() {
        if (parentMenu == null) closeAll();
        Widget.destroy();
    }
    function paint(p) {
        ::paintMenuFrame(p, w, h);
        foreach (i, e in entries) ::paintMenuRow(p, this, i, e.name, i == hoverIndex, isMarked(e), e.folder);
    }
}

// A button showing the chosen one of its items. A press opens a ComboBoxMenu below it
// (DIRECTION_DOWN) or above it (DIRECTION_UP) and hands it the press; a choice calls onChange.
// Bound to a parameter, item i of n stands for the value i / (n - 1).
class ComboBox extends Button {
    static DIRECTION_DOWN = 0;
    static DIRECTION_UP = 1;
    items = null;
    selectedIndex = -1;
    direction = 0;
    onChange = null;
    menu = null;

    constructor(parent_) {
        Button.constructor(parent_);
        _text = "";
        items = [];
        // The menu takes the mouse from the press on.
        autoGrabMouse = false;
        onChange = function(combo) {};
    }
    function menuItems() {
        return items;
    }
    function bindParam(paramName) {
        Widget.bindParam(paramName);
        update();
    }
    function update() {
        var n = menuItems().len();
        if (param >= 0 && n > 0)
            selectedIndex = n < 2 ? 0 : ::clamp((::getParameter(param) * (n - 1) + 0.5).tointeger(), 0, n - 1);
        Widget.update();
    }
    function selectedText() {
        var list = menuItems();
        return selectedIndex >= 0 && selectedIndex < list.len() ? list[selectedIndex] : _text;
    }
    function paint(p) {
        paintFace(p, pressed);
        p.setFont("Trebuchet MS", "", 9);
        p.setColor(::COLOR_COMBO_TEXT);
        p.drawTextRectPos(selectedText(), 8, 0, w - 26, h, 0, 0.5);
        p.setColor(::COLOR_COMBO_TRIANGLE);
        ::paintArrow(p, w - 11, h / 2.0, 7, direction == DIRECTION_UP ? "up" : "down");
        paintGloss(p);
    }
    function mouseDown(px, py, b) {
        if (menu != null) {
            menu.dismiss();
            return true;
        }
        var list = menuItems();
        var host = ::mainWidget != null ? ::mainWidget : par;
        if (list.len() == 0 || host == null) return true;
        pressed = true;
        menu = ::ComboBoxMenu(host);
        menu.owner = this;
        menu.items = list;
        menu.selectedIndex = selectedIndex;
        var mx = globalX() - host.globalX(), my = globalY() - host.globalY();
        my = direction == DIRECTION_UP ? my - menu.menuHeight() : my + h;
        menu.popup(mx, my, w, px + globalX(), py + globalY());
        update();
        return true;
    }
    function mouseUp(px, py, b) {
        onMouseUp(this);
        return true;
    }
    function menuHover(index) {}
    function menuClosed() {
        menu = null;
        pressed = false;
        clickOnceState = null;
        update();
    }
    function choose(index) {
        var n = menuItems().len();
        if (index < 0 || index >= n) return;
        if (param >= 0) {
            ::paramGestureStart(param);
            ::setParameter(param, n < 2 ? 0.0 : index / (n - 1).tofloat());
            ::paramGestureEnd(param);
        }
        selectedIndex = index;
        onChange(this);
        update();
    }
    function destroy() {
        if (menu != null) menu.dismiss();
        Button.destroy();
    }
}

// A combo box of preset names; onHoverChange hears of the preset under the pointer while the
// list is open, for a preview (-1 when the list closes without a choice).
class PresetCombo extends ComboBox {
    presets = null;
    onHoverChange = null;

    constructor(parent_) {
        ComboBox.constructor(parent_);
        clickOnce = false;
        presets = [];
        onHoverChange = function(index) {};
    }
    function menuItems() {
        return presets;
    }
    function menuHover(index) {
        onHoverChange(index);
    }
}

// End of the first section of standard widgets.
// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------
// More standard widgets: an image button, a second engraved label, a short-lived notice and a
// moving glass pane.

// A button drawn from images: image, or image2 while pressed, with the text offs pixels in.
class ThemeButton extends Button {
    image = null;
    image2 = null;
    offs = 5;
    font = "Trebuchet MS";
    fontSize = 11;
    color = 0;

    constructor(parent_) {
        Button.constructor(parent_);
        color = 0;
    }
    function paint(p) {
        var img = pressed && image2 != null ? image2 : image;
        if (img != null && img.valid) p.drawImage(img, 0, 0);
        p.setFont(font, "", fontSize);
        p.setColor(color);
        p.drawTextRectPos(_text, offs, pressed ? 1 : 0, w - 2 * offs, h, 0, 0.5);
    }
}

// The engraved label with its text on the left.
class TPLabel2 extends TPLabel {
    function paint(p) {
        paintLayers(p, 0.0);
    }
}

// A notice centred on its parent (text width + 60, at most 240, by 30) that stays for `frames`
// frames, then fades by a factor of 0.8 a frame and is gone below 0.01.
class PresetFlash extends Widget {
    text = "";
    frames = 20;
    opacity = 1.0;
    counter = 0;

    constructor(parent_, text_ = "") {
        Widget.constructor(parent_);
        text = text_;
        isCached = false;
        var tw = ::widgetTextSize(::eurostileFontName, 11, 1.0, 1.0, text)[0];
        var fw = (tw + 60).tointeger();
        setSize(fw > 240 ? 240 : fw, 30);
        centerOn(parent_);
        enablePoll();
    }
    function tick() {
        counter++;
        if (counter <= frames) return;
        opacity *= 0.8;
        update();
        if (opacity < 0.01) destroy();
    }
    function paint(p) {
        p.newPath();
        p.roundRect(0.5, 0.5, w - 1, h - 1, 6);
        p.setColor(0.0, 0.0, 0.0, 0.75 * opacity);
        p.fillPreserve();
        p.lineWidth = 1;
        p.setColor(1.0, 1.0, 1.0, 0.35 * opacity);
        p.stroke();
        p.setFont(::eurostileFontName, "", 11);
        p.setColor(1.0, 1.0, 1.0, opacity);
        p.drawTextRect(text, 0, 0, w, h);
    }
}

// A pane of glass that drifts by (velx, vely) every frame and bounces off the screen's edges.
class GlassPane extends Widget {
    velx = 1;
    vely = 1;

    constructor(parent_) {
        Widget.constructor(parent_);
        isCached = false;
        enablePoll();
    }
    function tick() {
        if (::screen == null) return;
        var gx = globalX(), gy = globalY();
        if (gx + velx < 0 || gx + w + velx > ::screen.width) velx = -velx;
        if (gy + vely < 0 || gy + h + vely > ::screen.height) vely = -vely;
        moveTo(x + velx, y + vely);
    }
    function paint(p) {
        var g = ::Pattern().createLinear(0, 0, 0, h);
        g.addColor(0.0, 1.0, 1.0, 1.0, 0.35);
        g.addColor(0.45, 1.0, 1.0, 1.0, 0.12);
        g.addColor(1.0, 1.0, 1.0, 1.0, 0.06);
        p.newPath();
        p.roundRect(0.5, 0.5, w - 1, h - 1, 4);
        p.setPattern(g);
        p.fillPreserve();
        g.destroy();
        p.lineWidth = 1;
        p.setColor(1.0, 1.0, 1.0, 0.5);
        p.stroke();
    }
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
