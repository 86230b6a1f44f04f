// The family's text entry: the single-line edit box with the script's own clipboard, and the
// parameter-bound edit box of a slider.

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
        // The box is asked first: the other boxes poll their text every fourth frame, and a slice
        // is a new string.
        var root = ::getroottable();
        if ("slCeiling" in root && root.slCeiling != null && root.slCeiling.editBox == this && s.slice(-2) == "dB")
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
