// The family's sliders: the lit track, the vertical and the horizontal slider, and the curve
// display that shares their drag, wheel, polling and binding.

// The rows of a lit slider track, top to bottom (left to right on the vertical slider).
class TinyTrack {
    static COLORS = [0xFFFFFF, 0xDBECFE, 0x96CAF6, 0x5ABEF7, 0x6BC4F9, 0x81CEF1, 0x91C8E8];

    // One line per row: the rectangle (x + i * dx, y + i * dy, w, h), at full alpha, then added
    // again at the glow's alpha when the slider glows.
    static function paint(p, x, y, dx, dy, w, h, glow) {
        var rows = ::TinyTrack.COLORS;
        for (var i = 0; i < rows.len(); i++) {
            p.color = rows[i];
            p.rect(x + i * dx, y + i * dy, w, h);
            p.fill();
        }
        if (glow <= 0.001) return;
        p.push();
        p.operator = ::Painter.ADD;
        var alpha = (glow * 255).tointeger();
        for (var i = 0; i < rows.len(); i++) {
            p.setColor(rows[i], alpha);
            p.rect(x + i * dx, y + i * dy, w, h);
            p.fill();
        }
        p.pop();
    }
}

// The vertical slider (21 x 118; upwards increases). Its drag, wheel, polling and value binding
// are shared with TinySliderH and CurveDisplay, which take these methods and differ only in
// their axis (dragValue, anchorFor), travel, glow and painting. A bound slider's every change
// sits inside a host edit gesture: a drag holds one from its press to however it ends, and a
// wheel step or a double click is a gesture of its own.
class TinySlider extends Widget {
    dvalue = 0.95;
    valueRange = null;
    drawTrack = true;
    tintSlider = false;
    lastPaintedValue = null;
    pressPoint = null;
    valueFunc = null;
    defaultFunc = null;
    displayValue = null;
    sliderLabel = null;
    paramName = null;
    defaultValue = null;
    Xalpha = 0.0;
    updateAlso = null;
    editBox = null;
    gestureParam = -1;  // the parameter whose host edit gesture a drag holds open
    static GLOW = 0.1;
    static GLOW_FALL = 0.3;

    constructor(par) {
        Widget.constructor(par);
        initSlider(21, 118);
        isCached = false;  // paints straight onto the screen
    }
    // The construction the sliders share.
    function initSlider(width, height) {
        updateAlso = [];
        valueRange = [0.0, 1.0];
        // With a parameter id: the plug-in's value (no argument) or a new one (one argument);
        // without, the slider's own dvalue.
        valueFunc = function(...) {
            if (paramName != null) {
                var index = ::getParamIndexFromId(paramName);
                if (vargc == 0) return ::getParameter(index);
                ::setParameter(index, vargv[0]);
                return null;
            }
            if (vargc == 0) return dvalue;
            dvalue = vargv[0];
            return null;
        };
        // Without a parameter there is no default: the present value, so that a double click
        // leaves the slider where it is.
        defaultFunc = function() {
            if (paramName == null) return valueFunc();
            return ::getParameterDefault(::getParamIndexFromId(paramName));
        };
        displayValue = function(value) {
            return (value + 0.01).tointeger().tostring();
        };
        setSize(width, height);
        enablePoll();
    }
    function destroy() {
        endDrag();
        if (sliderLabel != null) {
            sliderLabel.destroy();
            sliderLabel = null;
        }
        Widget.destroy();
    }

    // The index of the bound parameter, -1 for a slider of its own value.
    function boundParam() {
        return paramName != null ? ::getParamIndexFromId(paramName) : -1;
    }
    // A new value: inside the drag's gesture, or as an edit of its own.
    function changeValue(value) {
        var index = gestureParam < 0 ? boundParam() : -1;
        ::paramGestureStart(index);
        valueFunc(value);
        ::paramGestureEnd(index);
    }
    // Ends a drag and its gesture, whichever way the press ended.
    function endDrag() {
        pressPoint = null;
        var index = gestureParam;
        gestureParam = -1;
        ::paramGestureEnd(index);
    }

    // Axis: the pointer's travel over the range, the value a pointer position gives relative to
    // the anchor, and where the pointer would sit for a value.
    function travel() {
        return h - 16;
    }
    function dragValue(px, py, anchor, scale) {
        return anchor[2] + (anchor[1] - py) * scale;
    }
    function anchorFor(value, px, py, anchor, scale) {
        return [px, anchor[1] - (value - anchor[2]) / scale];
    }

    // Drag: the value follows the pointer from the press, re-anchored at every change; past an
    // end it holds there, and the anchor stays where the end value sits, so that coming back
    // moves it again from that point.
    function mouseDown(px, py, b) {
        if (pressPoint != null) return false;
        pressPoint = [px, py, valueFunc()];
        gestureParam = boundParam();
        ::paramGestureStart(gestureParam);
        update();
        return true;
    }
    function mouseMove(px, py) {
        ::wheelFocus = this;
        if (pressPoint == null) return false;
        var factor = (::modifiers & ::Key.MODIFIER_SHIFT) != 0 ? 0.25 : 1.0;
        var lo = valueRange[0], hi = valueRange[1];
        var scale = factor * (hi - lo) / travel();
        if (lo > hi) {
            lo = valueRange[1];
            hi = valueRange[0];
        }
        var value = dragValue(px, py, pressPoint, scale);
        var clamped = value < lo ? lo : (value > hi ? hi : value);
        if (clamped != value) {
            var at = anchorFor(clamped, px, py, pressPoint, scale);
            px = at[0];
            py = at[1];
        }
        if (valueFunc() != clamped) {
            changeValue(clamped);
            pressPoint = [px, py, valueFunc()];
            updateGroup();
        }
        return true;
    }
    function mouseUp(px, py, b) {
        endDrag();
        update();
        return true;
    }
    // A release the core keeps from mouseUp (the slider hidden or disabled meanwhile) still ends
    // the drag and its gesture; a release of another button leaves it running.
    function internalMouseUp(px, py, b) {
        var r = Widget.internalMouseUp(px, py, b);
        if (hasClickGrab == 0 && pressPoint != null) endDrag();
        return r;
    }
    // The default, unless the value is there already.
    function mouseDoubleClick(px, py, b) {
        var value = defaultFunc();
        if (valueFunc() != value) changeValue(value);
        updateGroup();
        return true;
    }
    // The wheel is a vertical displacement from a momentary anchor: it moves the vertical
    // slider and leaves the horizontal ones where they are (the event is still consumed).
    function mouseWheel(px, py, axis, distance) {
        if (axis == 1 && pressPoint == null) {
            pressPoint = [0, 0, valueFunc()];
            mouseMove(0, -distance);
            pressPoint = null;
            updateGroup();
        }
        return true;
    }
    function mouseEnter() {
        update();
        return true;
    }
    function mouseExit() {
        update();
        return true;
    }
    function updateGroup() {
        update();
        if (editBox != null) editBox.updateFromSlider();
        foreach (other in updateAlso) other.update();
    }

    // Every frame while visible: the hover glow eases on odd frames, and every fourth frame the
    // value is read, so that changes from the host show within four frames in any case.
    function tick() {
        if (!_visible) return;
        if ((::frameCounter & 1) != 0) {
            var target = (pressPoint != null || isHovered) ? GLOW : 0.0;
            var d = target - Xalpha;
            if ((d < 0 ? -d : d) < 0.001) {
                if (Xalpha != target) {
                    Xalpha = target;
                    update();
                }
            } else {
                Xalpha += d * (d > 0 ? 0.7 : GLOW_FALL);
                update();
            }
        }
        if ((::frameCounter & 3) == 2) checkUpdate();
    }
    // The value as the plug-in has it now; also called by the panel's updateParams, so that a
    // host change shows at the view's refresh and not only at the next poll.
    function checkUpdate() {
        var value = valueFunc();
        if (value != lastPaintedValue) {
            lastPaintedValue = value;
            update();
            if (editBox != null) editBox.updateFromSlider();
        }
    }

    // The track lights from the bottom up to the value; the handle (16 of its 20 rows count)
    // runs over the height less 16.
    function paint(p) {
        var value = valueFunc();
        var v = (h - 16) * (value - valueRange[0]) / (valueRange[1] - valueRange[0]);
        var glow = Xalpha > 0.001;
        if (glow) {
            p.push();
            p.operator = ::Painter.ADD;
            p.setColor(0xFFFFFF, ((Xalpha * 255).tointeger() * 0.3).tointeger());
            p.rect(7, 0, 7, h - 3);
            p.fill();
            p.pop();
        }
        if (drawTrack) ::TinyTrack.paint(p, 7, h - 3 - v, 1, 0, 1, v, Xalpha);
        var hy = (h - 16 - v).tointeger();
        p.drawImage(::imgHandleV, 0, hy);
        if (glow) paintHandleGlow(p, ::imgHandleV, 0, hy);
        lastPaintedValue = value;
    }
    function paintHandleGlow(p, image, hx, hy) {
        p.push();
        p.operator = ::Painter.ADD;
        p.drawImageWithAlpha(image, hx, hy, Xalpha * 1.5);
        p.pop();
    }
}

// The horizontal slider (152 x 33): the handle's 12 pixels run over the width less 12; the
// track may light left of the handle, right of it, both or neither.
class TinySliderH extends Widget {
    dvalue = 0.95;
    valueRange = null;
    drawTrack = true;
    drawTrackRight = false;
    lastPaintedValue = null;
    pressPoint = null;
    valueFunc = null;
    defaultFunc = null;
    displayValue = null;
    sliderLabel = null;
    paramName = null;
    defaultValue = null;
    Xalpha = 0.0;
    updateAlso = null;
    editBox = null;
    gestureParam = -1;
    static GLOW = 0.08;
    static GLOW_FALL = 0.2;

    constructor(par) {
        Widget.constructor(par);
        initSlider(152, 33);
    }
    initSlider = TinySlider.initSlider;
    boundParam = TinySlider.boundParam;
    changeValue = TinySlider.changeValue;
    endDrag = TinySlider.endDrag;
    mouseDown = TinySlider.mouseDown;
    mouseMove = TinySlider.mouseMove;
    mouseUp = TinySlider.mouseUp;
    internalMouseUp = TinySlider.internalMouseUp;
    mouseDoubleClick = TinySlider.mouseDoubleClick;
    mouseWheel = TinySlider.mouseWheel;
    mouseEnter = TinySlider.mouseEnter;
    mouseExit = TinySlider.mouseExit;
    updateGroup = TinySlider.updateGroup;
    tick = TinySlider.tick;
    checkUpdate = TinySlider.checkUpdate;
    paintHandleGlow = TinySlider.paintHandleGlow;

    // A drag cut short by the slider's destruction still ends its gesture.
    function destroy() {
        endDrag();
        Widget.destroy();
    }

    function travel() {
        return w - 12;
    }
    function dragValue(px, py, anchor, scale) {
        return anchor[2] - (anchor[0] - px) * scale;
    }
    function anchorFor(value, px, py, anchor, scale) {
        return [anchor[0] + (value - anchor[2]) / scale, py];
    }

    function paint(p) {
        var value = valueFunc();
        var v = (w - 12) * (value - valueRange[0]) / (valueRange[1] - valueRange[0]);
        var glow = Xalpha > 0.001;
        if (glow) {
            p.push();
            p.operator = ::Painter.ADD;
            p.setColor(0xFFFFFF, (Xalpha * 3 * 255).tointeger());
            p.rect(0, 6, w, 7);
            p.fill();
            p.pop();
        }
        if (drawTrack) ::TinyTrack.paint(p, 0, 6, 0, 1, v, 1, Xalpha);
        if (drawTrackRight) ::TinyTrack.paint(p, v + 6, 6, 0, 1, w - v - 8, 1, Xalpha);
        var hx = v.tointeger() - 3;
        p.drawImage(::imgHandleH, hx, 0);
        if (glow) paintHandleGlow(p, ::imgHandleH, hx, 0);
        lastPaintedValue = value;
    }
}

// A parameter shown as the curve y = 1 - t^(4 v^2) (55 x 53): dragged sideways over 200 pixels
// per range, otherwise a slider like TinySliderH.
class CurveDisplay extends Widget {
    dvalue = 0.95;
    valueRange = null;
    lastPaintedValue = null;
    pressPoint = null;
    valueFunc = null;
    defaultFunc = null;
    displayValue = null;
    sliderLabel = null;
    paramName = null;
    defaultValue = null;
    Xalpha = 0.0;
    updateAlso = null;
    editBox = null;
    gestureParam = -1;
    static GLOW = 0.08;
    static GLOW_FALL = 0.2;
    // Sample points of t, closer together near both ends where the curve bends most.
    static SAMPLES = 48;

    constructor(par) {
        Widget.constructor(par);
        initSlider(55, 53);
    }
    initSlider = TinySlider.initSlider;
    boundParam = TinySlider.boundParam;
    changeValue = TinySlider.changeValue;
    endDrag = TinySlider.endDrag;
    mouseDown = TinySlider.mouseDown;
    mouseMove = TinySlider.mouseMove;
    mouseUp = TinySlider.mouseUp;
    internalMouseUp = TinySlider.internalMouseUp;
    mouseDoubleClick = TinySlider.mouseDoubleClick;
    mouseWheel = TinySlider.mouseWheel;
    mouseEnter = TinySlider.mouseEnter;
    mouseExit = TinySlider.mouseExit;
    updateGroup = TinySlider.updateGroup;
    tick = TinySlider.tick;
    checkUpdate = TinySlider.checkUpdate;
    dragValue = TinySliderH.dragValue;
    anchorFor = TinySliderH.anchorFor;
    destroy = TinySliderH.destroy;

    function travel() {
        return 200;
    }
    function paint(p) {
        var value = valueFunc();
        var e = 4.0 * value * value;
        p.newPath();
        for (var i = 0; i <= SAMPLES; i++) {
            var t = 0.001 + 1.009 * (1.0 - ::cos(3.1415927 * i / SAMPLES)) * 0.5;
            var px = 1 + t * (w - 2), py = 1 + ::pow(t, e) * (h - 2);
            if (i == 0) {
                p.moveTo(px, py);
            } else {
                p.lineTo(px, py);
            }
        }
        p.lineWidth = 4;
        p.setColor(0xFFFFFF, 128);
        p.strokePreserve();
        p.lineWidth = 1;
        p.setColor(0x3B98EA);
        if (Xalpha > 0.001) {
            p.strokePreserve();
            p.push();
            p.operator = ::Painter.ADD;
            p.lineWidth = 3;
            p.setColor(0x3B98EA, (Xalpha * 3 * 255).tointeger());
            p.stroke();
            p.pop();
        } else {
            p.stroke();
        }
        lastPaintedValue = value;
    }
}
