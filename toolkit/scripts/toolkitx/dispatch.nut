// The root functions through which the editor drives the GUI: quitting and polling, the frame
// tick, damage painting, hover and tooltips, the mouse, the wheel and the keys; then the main
// body's one tick, so that frameCounter is 1 when the panel's init runs.

function quit() {
    mainWidget.destroy();
    delete getroottable().mainWidget;
}

// Adds a function or widget to the per-frame poll list; false when it is there already. The
// list is never changed in place: each change makes a new one, so a tick running meanwhile goes
// on over the list it began with, and the frame's tick itself copies nothing.
function enablePoll(a) {
    foreach (e in pollWidgets) {
        if (e == a) return false;
    }
    var list = clone pollWidgets;
    list.append(a);
    pollWidgets = list;
    return true;
}

function disablePoll(a) {
    var list = clone pollWidgets;
    if (!removeLast(list, a)) return false;
    pollWidgets = list;
    return true;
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
    // Ticks that start or end polling leave this list as it is (see enablePoll).
    if (pollWidgets.len() > 0) {
        foreach (e in pollWidgets) {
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
