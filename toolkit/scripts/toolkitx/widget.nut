// Widget: a node of the widget tree with its geometry, visibility, damage and painting, the
// dispatch of events to its children, mouse grabs, hover, polling, parameter binding and tooltip.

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
