// The standard widgets' helpers (edit gestures, modifier tests, text sizes, arrows, the editor
// of a parameter's text), the label and the in-place text editor.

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
