// Widgets of the product family: compact parameter sliders, a text edit box and its parameter-
// bound variant, the family's fade-out transition (it replaces the toolkit's), a curve display,
// pop-up menus, a soft button and a preset flash.
//
// Methods name root globals, natives and root functions with `::`: a bare name that is no member
// of a widget would first go through the widget's property accessors, which raise.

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

editClipboard := "";

// A single-line text entry. Editing starts with an accepted click (mouse and keyboard grabbed,
// polled for the cursor's blink, the window told it is modal) and ends with Return or Enter,
// Escape or a click outside. The clipboard is the script's own editClipboard.
class EditBox2 extends Widget {
    _text = "";
    emptyText = "";
    exitFunc = null;
    clickFunc = null;
    enterFunc = null;
    escapeFunc = null;
    changeFunc = null;
    disableChars = null;
    enableChars = null;
    font = null;
    colors = null;
    textAlign = null;
    // Every edit box measures its text on this one surface.
    dummyImage = ::Image(::Image.RGB24, 640, 480);
    offsets = null;
    selection = null;
    scroll = 0;
    centerText = false;
    xpad = 4;
    ypad = 2;
    blinkCounter = 0;

    constructor(par) {
        Widget.constructor(par);
        exitFunc = function(box) {};
        clickFunc = function(box) {};
        enterFunc = function(box) {
            return true;
        };
        escapeFunc = function(box) {
            return true;
        };
        changeFunc = function(box) {
            return true;
        };
        font = ["KeltoFont", "", 10];
        colors = [null, 0, 0xDDDDFF, 0, null];
        textAlign = [0.0, 0.5];
        offsets = [0];
        selection = [0, 0];
        blocksMouse = true;
        setSize(200, 14);
    }

    function editing() {
        return hasGrab > 0;
    }

    // offsets[i]: the width of the first i characters, measured in the measuring surface's own
    // font (no font is selected there).
    function updateOffsets() {
        var m = ::Painter(dummyImage);
        var widths = [0];
        for (var i = 1; i <= _text.len(); i++) widths.append(m.textSize(_text.slice(0, i))[0]);
        m.destroy();
        offsets = widths;
    }
    function textWidth() {
        return offsets[offsets.len() - 1];
    }
    // The free room's share left of the text, when the text is narrower than the box.
    function alignPadding() {
        var room = w - 2 * xpad;
        var tw = textWidth();
        return tw < room ? (room - tw) * textAlign[0] : 0;
    }
    // The character boundary before the first character whose right edge lies beyond x.
    function findPos(px) {
        var left = xpad + alignPadding() + scroll;
        for (var t = 1; t < offsets.len(); t++) {
            if (px < offsets[t] + left) return t - 1;
        }
        return _text.len();
    }
    function clampPos(i) {
        var n = offsets.len() - 1;
        return i < 0 ? 0 : (i > n ? n : i);
    }
    // [start, end, cursor] of the selection, inside the text.
    function sel() {
        var anchor = clampPos(selection[0]);
        var cursor = clampPos(selection[0] + selection[1]);
        return anchor < cursor ? [anchor, cursor, cursor] : [cursor, anchor, cursor];
    }
    function selectAll() {
        selection = [0, _text.len()];
        update();
    }
    function selectNone() {
        selection = [selection[0], 0];
        update();
    }
    function selectedText() {
        var s = sel();
        return _text.slice(s[0], s[1]);
    }
    // The text after an edit: offsets, a repaint, the cursor shown and the change reported.
    function edited() {
        blinkCounter = 0;
        updateOffsets();
        update();
        changeFunc(this);
    }
    function wipeSelection() {
        var s = sel();
        if (s[0] == s[1]) return;
        _text = _text.slice(0, s[0]) + _text.slice(s[1]);
        selection = [s[0], 0];
        edited();
    }
    function insertText(str) {
        if (str == null || str == "") return;
        var s = sel();
        _text = _text.slice(0, s[0]) + str + _text.slice(s[1]);
        selection = [s[0] + str.len(), 0];
        edited();
    }
    // Typed text, one character at a time: printable ASCII only (DEL included among the refused
    // controls), within enableChars when set and outside disableChars.
    function textInput(str) {
        if (str == "") return true;
        if (str.len() > 1) {
            for (var i = 0; i < str.len(); i++) textInput(str.slice(i, i + 1));
            return true;
        }
        var c = str[0];
        if (c < 32 || c >= 127) return false;
        if (enableChars != null && enableChars.find(str) == null) return false;
        if (disableChars != null && disableChars.find(str) != null) return false;
        insertText(str);
        return true;
    }
    function copy() {
        ::editClipboard = selectedText();
    }
    function cut() {
        copy();
        wipeSelection();
    }
    function paste() {
        if (::editClipboard != null && ::editClipboard != "") insertText(::editClipboard);
    }

    // Ends editing: grabs, polling and the modal state released, then exitFunc and a repaint.
    function endEditing() {
        ::keyboardGrabber = null;
        while (releaseMouse()) {}
        while (disablePoll()) {}
        ::setModal(false);
        update();
        exitFunc(this);
    }
    function mouseDown(px, py, b) {
        if (!contains(px, py)) {
            // A click elsewhere ends editing and goes on to what was clicked.
            endEditing();
            ::mouseDown(globalX() + px, globalY() + py, b);
            return false;
        }
        var idx = findPos(px);
        if ((::modifiers & ::Key.MODIFIER_SHIFT) != 0) {
            selection = [selection[0], idx - selection[0]];
        } else {
            selection = [idx, 0];
        }
        var firstClick = hasGrab == 0;
        grabMouse();
        enablePoll();
        ::setModal(true);
        ::keyboardGrabber = this;
        blinkCounter = 0;
        if (firstClick) clickFunc(this);
        update();
        return true;
    }
    function mouseMove(px, py) {
        if (hasClickGrab < 1) return false;
        var idx = findPos(px);
        if (selection[0] + selection[1] != idx) {
            selection = [selection[0], idx - selection[0]];
            update();
        }
        return true;
    }
    function mouseUp(px, py, b) {
        return true;
    }

    function keyDown(key) {
        blinkCounter = 0;
        var control = (::modifiers & ::Key.MODIFIER_CONTROL) != 0;
        var shift = (::modifiers & ::Key.MODIFIER_SHIFT) != 0;
        var n = _text.len();
        var s = sel();
        switch (key) {
            case "A":
                if (control) selectAll();
                return control;
            case "C":
                if (control && s[0] != s[1]) copy();
                return control;
            case "X":
                if (control) cut();
                return control;
            case "V":
                if (control) paste();
                return control;
            case "backspace":
                if (s[0] != s[1]) {
                    wipeSelection();
                } else if (s[0] > 0) {
                    _text = _text.slice(0, s[0] - 1) + _text.slice(s[0]);
                    selection = [s[0] - 1, 0];
                    edited();
                }
                return true;
            case "insert":
                if (control) {
                    copy();
                    return true;
                }
                if (shift) {
                    paste();
                    return true;
                }
                return false;
            case "delete":
                if (shift) {
                    cut();
                } else if (s[0] != s[1]) {
                    wipeSelection();
                } else if (s[0] < n) {
                    _text = _text.slice(0, s[0]) + _text.slice(s[0] + 1);
                    selection = [s[0], 0];
                    edited();
                }
                return true;
            case "return":
            case "enter":
                if (enterFunc(this)) endEditing();
                return true;
            case "escape":
                if (escapeFunc(this)) endEditing();
                return true;
            case "left":
                if (shift) {
                    if (s[2] > 0) selection = [selection[0], s[2] - 1 - selection[0]];
                } else {
                    selection = [s[2] > 0 ? s[2] - 1 : 0, 0];
                }
                update();
                return true;
            case "right":
                if (shift) {
                    if (s[2] < n) selection = [selection[0], s[2] + 1 - selection[0]];
                } else {
                    selection = [s[2] < n ? s[2] + 1 : n, 0];
                }
                update();
                return true;
            case "home":
                selection = shift ? [selection[0], -selection[0]] : [0, 0];
                update();
                return true;
            case "end":
                selection = shift ? [selection[0], n - selection[0]] : [n, 0];
                update();
                return true;
        }
        return false;
    }

    // While editing: a repaint every 32 frames, so that the cursor shows for 32 and hides for 32.
    function tick() {
        if (!editing()) return;
        if ((blinkCounter & 31) == 0) update();
        blinkCounter++;
    }

    function paint(p) {
        p.setFont(font[0], font[1], font[2]);
        if (centerText) textAlign[0] = 0.5;
        var bg = colors[0];
        if (bg == null) {
            if (isCached) p.drawImageRect(::screen, 0, 0, w, h, globalX(), globalY());
        } else if (typeof bg == "string" && bg == "bkg") {
            p.drawImageRect(::imgBackground, 0, 0, w, h, globalX(), globalY());
        } else {
            p.setColor(bg);
            p.rect(0, 0, w, h);
            p.fill();
            if (colors.len() > 4 && colors[4] != null) {
                p.setColor(colors[4]);
                p.lineWidth = 1;
                p.recti(0, 0, w, h);
                p.stroke();
            }
        }
        // Keep the cursor inside the box, and the text's end at the right edge once it is
        // scrolled: no room is left empty while text lies beyond the left edge.
        var s = sel();
        var c = s[2];
        if (offsets[c] + xpad + scroll > w - xpad) {
            scroll = w - xpad - (offsets[c] + xpad);
        } else if (offsets[c] + scroll < 0) {
            scroll = -offsets[c];
        }
        var n = _text.len();
        if (n < offsets.len() && offsets[n] + xpad + scroll < w - xpad) scroll = w - xpad - (offsets[n] + xpad);
        if (scroll > 0) scroll = 0;
        var left = scroll + xpad + alignPadding();
        var edit = editing();
        if (edit) {
            p.setColor(colors[2]);
            p.rect(left + offsets[s[0]], 1, offsets[s[1]] - offsets[s[0]], h - 2);
            p.fill();
        }
        var baseline = h - ypad;
        p.setColor(0xFFFFFF, 96);
        foreach (d in [[-1, -1], [1, -1], [-1, 1], [1, 1]]) p.drawText(left + d[0], baseline + d[1], _text);
        p.setColor(colors[1]);
        p.drawText(left, baseline, _text);
        if (edit && (blinkCounter & 32) == 0) {
            p.setColor(colors[3]);
            p.rect(left + offsets[c], 0, 1, h);
            p.fill();
        }
        if (_text == "" && emptyText != "" && !edit) {
            p.setColor(0xD1EDFF, 150);
            p.drawText(4, h - 3, emptyText);
        }
    }
    // The text and the cursor at its start.
    function setText(str) {
        this.text = str;
        selection = [0, 0];
    }
    function text_changed() {
        selection = [_text.len(), 0];
        updateOffsets();
        update();
    }
}

// Text read by the parameter's own parser, as one edit the host records. No native reads a text
// without applying it, so a text that changes nothing (unreadable, or the value as it is) still
// makes a gesture, an empty one.
function setParamTextAsEdit(index, text) {
    paramGestureStart(index);
    setParamFromEdit(index, text);
    paramGestureEnd(index);
}

// The edit box of a slider: shows its parameter's text, takes new text on Return and shows the
// parameter again when editing ends or the value changes.
class ParamEditBox extends EditBox2 {
    sliderWidget = null;
    tick2func = null;
    cutText = true;

    constructor(par, sw) {
        EditBox2.constructor(par);
        sliderWidget = sw;
        sw.editBox = this;
        textAlign = [0.5, 0.5];
        font = ["KeltoFont", "", 9];
        isCached = true;
        ypad = 3;
        colors = ["bkg", 0x457DD0, ::Color(0x457DD0, 64), 0x457DD0, null];
        disableChars = "*?\":<>|";
        setGeometry(sw.x - 5, sw.y - 17, 31, 14);
        enterFunc = function(box) {
            ::setParamTextAsEdit(paramIndex(), _text);
            sliderWidget.update();
            return true;
        }.bindenv(this);
        clickFunc = function(box) {
            this.text = ::getParamToEdit(paramIndex());
            selectNone();
            selectAll();
        }.bindenv(this);
        // Every fourth frame, unless the user is editing: the parameter's text as it is now.
        tick2func = function() {
            if ((::frameCounter & 3) != 2 || editing()) return;
            var s = processText(::getParamString(paramIndex()));
            if (s != _text) this.text = s;
        }.bindenv(this);
        ::enablePoll(tick2func);
    }
    function paramIndex() {
        return ::getParamIndexFromId(sliderWidget.paramName);
    }
    // The Ceiling box shows its decibels without the unit; every other text stays whole.
    function processText(s) {
        if (s == null || s.len() < 3 || !cutText) return s;
        var root = ::getroottable();
        if (s.slice(-2) == "dB" && "slCeiling" in root && root.slCeiling != null && root.slCeiling.editBox == this)
            return s.slice(0, -2);
        return s;
    }
    function updateFromSlider() {
        this.text = processText(::getParamString(paramIndex()));
        update();
    }
    function destroy() {
        ::disablePoll(tick2func);
        EditBox2.destroy();
    }
}

// A soft button showing the chosen entry of `list`; a press opens the list as a menu below it
// (an empty list only resets the value to 0). The value is the chosen index, kept in dvalue
// unless valueFunc is replaced.
class MenuBox extends Widget {
    title = "";
    list = null;
    dvalue = 0;
    valueFunc = null;
    arrowStyle = 0;
    menu = null;

    constructor(par) {
        Widget.constructor(par);
        list = [];
        valueFunc = function(...) {
            if (vargc == 0) return dvalue;
            dvalue = vargv[0];
            return null;
        };
        isOpaque = true;
        updateOnHover = true;
        setSize(75, 18);
    }
    function mouseDown(px, py, b) {
        if (list.len() == 0) {
            valueFunc(0);
            update();
            return true;
        }
        if (menu != null) return true;
        var box = this;
        menu = ::PopMenu(this, 0, h, list, function(index) : (box) {
            box.valueFunc(index);
        }, 120, 15, 10, h);
        menu.onClose = function() : (box) {
            box.menu = null;
            box.update();
        };
        update();
        // Not taken: the menu holds the mouse from here, so that a drag from the box to an item
        // and a release there choose it.
        return false;
    }
    function paint(p) {
        paintBackground(p);
        var i = valueFunc();
        var shown = (typeof i == "integer" && i >= 0 && i < list.len()) ? list[i] : "";
        ::paintSoftButton(p, title, shown, menu != null, 0, 0, w, h, isHovered, arrowStyle);
    }
}

// The family's cross-fade: a snapshot of the screen over a rectangle, fading out over what is
// painted there next. The geometry is set without adding the whole panel to the damage: only the
// fade's own rectangle is repainted while it runs.
class ModalFadeout extends Widget {
    image = null;
    fader = 1.0;
    factor = 0.7;

    constructor(factor_ = 0.7) {
        Widget.constructor(::mainWidget);
        image = ::Image(::Image.RGB24, ::screen.width, ::screen.height);
        var snap = ::Painter(image);
        snap.drawImage(::screen, 0, 0);
        snap.destroy();
        x = 0;
        y = 0;
        w = ::mainWidget.w;
        h = ::mainWidget.h;
        factor = factor_;
        enablePoll();
        enabled = false;  // never takes mouse events
        isCached = false;
        update();
    }
    function paint(p) {
        p.drawImageWithAlpha(image, -globalX(), -globalY(), fader);
    }
    function tick() {
        fader *= factor;
        if ((::frameCounter & 1) == 0) {
            raise();
            update();
            if (fader <= 0.01) destroyLater();
        }
    }
    function destroy() {
        Widget.destroy();
        if (image != null) {
            image.destroy();
            image = null;
        }
    }
}

// Cross-fades a rectangle of the panel (panel coordinates) from its present look to what is
// painted there next: 0.94 fades slowly, 0.5 quickly.
function fadeoutRect(x, y, w, h, factor = 0.7) {
    var t = ModalFadeout(factor);
    t.x = x;
    t.y = y;
    t.w = w < 0 ? 0 : w;
    t.h = h < 0 ? 0 : h;
    t.update();
    return t;
}

// Opens a menu at a point of par; items are texts or [text, function] pairs, and choosing one
// calls its function with par as `this`. Texts beginning with "!" are shown disabled.
function popupMenu(par, x, y, actList) {
    var texts = [], funcs = [];
    foreach (item in actList) {
        if (typeof item == "array") {
            texts.append(item[0]);
            funcs.append(item.len() > 1 ? item[1] : null);
        } else {
            texts.append(item);
            funcs.append(null);
        }
    }
    return PopMenu(par, x, y, texts, function(index) : (par, funcs) {
        if (funcs[index] != null) funcs[index].call(par);
    });
}

// The drop shadow and blue frame behind a PopMenu, drawn in its margins.
class PopMenuBkg extends Widget {
    constructor(par, x_, y_, w_, h_) {
        Widget.constructor(par);
        paintMargins = [4, 4, 6, 7];
        enabled = false;
        setGeometry(x_, y_, w_, h_);
    }
    function paint(p) {
        foreach (grow in [4, 3, 2, 1]) {
            p.newPath();
            p.roundRect(-grow + 1, -grow + 3, w + 2 * grow - 2, h + 2 * grow - 2, 2 + grow);
            p.setColor(0x000000, 14);
            p.fill();
        }
        p.newPath();
        p.lineWidth = 1;
        p.setColor(0x4298EA, 164);
        p.recti(-1, -1, w + 2, h + 2);
        p.stroke();
    }
}

// A menu list that holds the mouse while open. The screen behind it shows blurred through it. A
// release within 30 frames of opening that has not moved the pointer more than 5 pixels is the
// end of the click that opened it, so it neither chooses nor cancels; a press outside cancels
// and goes on to what was pressed. A widget that opens one from its press and takes the press
// gets that press's release first; one that leaves the press lets the menu have it.
class PopMenu extends Widget {
    items = null;
    onChoose = null;
    onClose = null;
    itemH = 17;
    fontSize = 11;
    blurFactor = 0.5;
    padding = 8;
    hoverIndex = -1;
    openFrame = 0;
    openPoint = null;
    moved = false;
    blurred = null;
    bkg = null;
    closed = false;

    // The menu opens at (px, py) of par, or, where it would pass the bottom of the screen, ends
    // `above` pixels above that point (a button's height, so that it opens over the button).
    constructor(par, px, py, items_, onChoose_, width_ = 0, itemH_ = 17, fontSize_ = 11, above = 0) {
        items = clone items_;
        onChoose = onChoose_;
        onClose = function() {};
        itemH = itemH_;
        fontSize = fontSize_;
        var m = ::Painter(::screen);
        m.setFont("ifont", "", fontSize);
        var mw = width_;
        foreach (item in items) {
            var tw = m.textSize(label(item))[0] + 2 * padding;
            if (tw > mw) mw = tw.tointeger() + 1;
        }
        m.destroy();
        var mh = items.len() * itemH + 4;
        // Inside the screen: shifted left at the right edge, above the point at the bottom.
        var gx = par.globalX() + px, gy = par.globalY() + py;
        if (gx + mw > ::screen.width) gx = ::screen.width - mw;
        if (gy + mh > ::screen.height) gy = gy - above - mh;
        if (gx < 0) gx = 0;
        if (gy < 0) gy = 0;
        bkg = ::PopMenuBkg(::mainWidget, gx, gy, mw, mh);
        Widget.constructor(::mainWidget);
        setGeometry(gx, gy, mw, mh);
        var bw = (mw * blurFactor).tointeger() + 1, bh = (mh * blurFactor).tointeger() + 1;
        blurred = ::Image(::Image.RGB24, bw, bh);
        var bp = ::Painter(blurred);
        bp.scale(blurFactor, blurFactor);
        bp.drawImage(::screen, -gx, -gy);
        bp.destroy();
        ::cairo_process_image_blur1(blurred.id);
        blurred.invalidate(0, 0, bw, bh);
        openFrame = ::frameCounter;
        openPoint = [::mousePosX, ::mousePosY];
        grabMouse();
    }
    function label(item) {
        return (item.len() > 0 && item[0] == '!') ? item.slice(1) : item;
    }
    function selectable(i) {
        return i >= 0 && i < items.len() && !(items[i].len() > 0 && items[i][0] == '!');
    }
    function itemAt(px, py) {
        if (!contains(px, py)) return -1;
        var i = ((py - 2) / itemH).tointeger();
        return (py >= 2 && i < items.len()) ? i : -1;
    }
    function close() {
        if (closed) return;
        closed = true;
        while (releaseMouse()) {}
        ::fadeoutRect(globalX() - 4, globalY() - 4, w + 10, h + 11, 0.5);
        bkg.destroy();
        destroy();
        if (blurred != null) {
            blurred.destroy();
            blurred = null;
        }
        onClose();
    }
    function mouseMove(px, py) {
        if (!moved && openPoint != null) {
            var dx = ::mousePosX - openPoint[0], dy = ::mousePosY - openPoint[1];
            if (dx * dx + dy * dy > 25) moved = true;
        }
        var i = itemAt(px, py);
        if (!selectable(i)) i = -1;
        if (i != hoverIndex) {
            hoverIndex = i;
            update();
        }
        return true;
    }
    function mouseDown(px, py, b) {
        if (contains(px, py)) return true;
        close();
        ::mouseDown(globalX() + px, globalY() + py, b);
        return false;
    }
    function mouseUp(px, py, b) {
        mouseMove(px, py);
        if (!moved && ::frameCounter - openFrame <= 30) return true;
        var i = itemAt(px, py);
        if (selectable(i)) {
            close();
            onChoose(i);
        } else if (!contains(px, py)) {
            close();
        }
        return true;
    }
    function paint(p) {
        p.push();
        p.scale(1.0 / blurFactor, 1.0 / blurFactor);
        p.drawImage(blurred, 0, 0);
        p.pop();
        p.setColor(0xFFFFFF, 200);
        p.rect(0, 0, w, h);
        p.fill();
        p.setFont("ifont", "", fontSize);
        for (var i = 0; i < items.len(); i++) {
            var top = 2 + i * itemH;
            var on = i == hoverIndex;
            if (on) {
                p.setColor(0x4298EA, 220);
                p.rect(1, top, w - 2, itemH);
                p.fill();
            }
            p.setColor(!selectable(i) ? 0x9AA9BB : (on ? 0xFFFFFF : 0x243447));
            p.drawTextRectPos(label(items[i]), padding, top, w - 2 * padding, itemH, 0.0, 0.5);
        }
    }
}

// A rounded, translucent blue button with its title at the left, its value at the right and an
// arrow (0 down, 1 up, 2 right, anything else none), in KeltoFont 10.
function paintSoftButton(p, title, value, isPressed, x, y, width, height, isHovered, arrowStyle = 0) {
    p.push();
    p.newPath();
    p.roundRect(x + 0.5, y + 0.5, width - 1, height - 1, 4);
    var face = Pattern().createLinear(0, y, 0, y + height);
    var edge = isPressed ? 150 : 96;
    face.addColor(0.0, 0x46B4F9, edge);
    face.addColor(0.5, 0xCCEFFF, isPressed ? 200 : 150);
    face.addColor(1.0, 0x46B4F9, edge);
    p.setPattern(face);
    p.fillPreserve();
    face.destroy();
    if (isHovered) {
        p.push();
        p.operator = Painter.ADD;
        p.setColor(0xFFFFFF, 36);
        p.fillPreserve();
        p.pop();
    }
    p.lineWidth = 1;
    p.setColor(0x46B4F9, 220);
    p.stroke();
    var arrowRoom = (arrowStyle >= 0 && arrowStyle <= 2) ? 10 : 0;
    p.setFont("KeltoFont", "", 10);
    p.setColor(0x1F4E80);
    p.drawTextRectPos(title, x + 5, y, width - 10 - arrowRoom, height, 0.0, 0.5);
    p.drawTextRectPos(value, x + 5, y, width - 10 - arrowRoom, height, 1.0, 0.5);
    if (arrowRoom > 0) {
        var cx = x + width - 9.5, cy = y + height * 0.5;
        p.newPath();
        if (arrowStyle == 0) {
            p.moveTo(cx - 3, cy - 1.5);
            p.lineTo(cx + 3, cy - 1.5);
            p.lineTo(cx, cy + 2);
        } else if (arrowStyle == 1) {
            p.moveTo(cx - 3, cy + 1.5);
            p.lineTo(cx + 3, cy + 1.5);
            p.lineTo(cx, cy - 2);
        } else {
            p.moveTo(cx - 1.5, cy - 3);
            p.lineTo(cx - 1.5, cy + 3);
            p.lineTo(cx + 2, cy);
        }
        p.closePath();
        p.fill();
    }
    p.pop();
}

// A short note centred on its parent (text width + 60, at most 240, by 30): shown for `frames`
// frames, then fading by 0.8 a frame until it is gone.
class FrontPresetFlash extends Widget {
    text = "";
    frames = 20;
    opacity = 1.0;
    counter = 0;

    constructor(par, text_) {
        Widget.constructor(par);
        text = text_;
        var m = ::Painter(::screen);
        m.setFont("ifont", "", 12);
        var tw = m.textSize(text)[0];
        m.destroy();
        var fw = (tw + 60).tointeger();
        setSize(fw > 240 ? 240 : fw, 30);
        centerOn(par);
        enabled = false;
        enablePoll();
    }
    function tick() {
        if (!_visible) return;
        counter++;
        if (counter <= frames) return;
        opacity *= 0.8;
        update();
        if (opacity < 0.01) destroyLater();
    }
    function paint(p) {
        p.pushGroup();
        p.newPath();
        p.roundRect(0.5, 0.5, w - 1, h - 1, 4);
        p.setColor(0xFFFFFF);
        p.fillPreserve();
        p.lineWidth = 1;
        p.setColor(0x457DD0, 160);
        p.stroke();
        p.setFont("ifont", "", 12);
        p.setColor(0x457DD0);
        p.drawTextRect(text, 0, 0, w, h);
        p.popGroupToSource();
        p.paintWithAlpha(opacity);
    }
}
