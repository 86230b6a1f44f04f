// Modal dialogs of the product family. This product opens none; the dialog classes build on the
// modal background here.

modalBackgroundCounter := 0;
COLOR_DARKBLUE := 4554192;

// The layer under a modal dialog: it covers its parent and takes every press. The first one
// open shows the panel behind it blurred at half scale under a blue diagonal tint, with a
// shadow around the dialog's rectangle ([x, y, w, h] in the parent's coordinates).
class ModalBackground extends Widget {
    blurred = null;
    dialogRect = null;
    index = 0;
    open = false;

    constructor(parent_, rect) {
        Widget.constructor(parent_);
        index = ::modalBackgroundCounter;
        ::modalBackgroundCounter++;
        open = true;
        dialogRect = rect;
        isCached = false;
        blocksMouse = true;
        setGeometry(0, 0, parent_.w, parent_.h);
        if (index == 0) {
            // Half scale, then the binding's blur: soft enough for a backdrop, and cheap.
            blurred = ::Image(::Image.RGB24, ::screen.width / 2, ::screen.height / 2);
            var bp = ::Painter(blurred);
            bp.scale(0.5, 0.5);
            bp.drawImage(::screen, 0, 0);
            bp.destroy();
            ::cairo_process_image_blur1(blurred.id);
            blurred.invalidate(0, 0, blurred.width, blurred.height);
        }
    }
    function destroy() {
        if (open) {
            open = false;
            ::modalBackgroundCounter--;
        }
        Widget.destroy();
    }
    function paint(p) {
        if (index != 0) return;
        p.push();
        p.scale(2, 2);
        p.drawImageWithAlpha(blurred, 0, 0, 0.8);
        p.pop();
        var tint = ::Pattern().createLinear(0, 0, w, h);
        tint.addColor(0, ::COLOR_DARKBLUE, 72);
        tint.addColor(1, 0x1B3A66, 140);
        p.setPattern(tint);
        p.rect(0, 0, w, h);
        p.fill();
        tint.destroy();
        var r = dialogRect;
        p.setColor(0x000000, 28);
        foreach (grow in [6, 4, 2]) {
            p.newPath();
            p.roundRect(r[0] - grow, r[1] - grow + 2, r[2] + 2 * grow, r[3] + 2 * grow, 6 + grow);
            p.fill();
        }
    }
}

// A white rounded box centred on its parent above a ModalBackground, faded in from the panel as
// it was. close() takes both away with a fade.
class ModalDialog extends Widget {
    background = null;
    closed = false;

    constructor(parent_, width_ = 400, height_ = 100) {
        var px = parent_.globalX() + ((parent_.w - width_) / 2.0).tointeger();
        var py = parent_.globalY() + ((parent_.h - height_) / 2.0).tointeger();
        background = ::ModalBackground(parent_, [px - parent_.globalX(), py - parent_.globalY(), width_, height_]);
        Widget.constructor(parent_);
        setSize(width_, height_);
        centerOn(parent_);
        blocksMouse = true;
        // Last, so that the fade lies over the new layers (nothing has been painted since).
        ::fadeoutScreen();
    }
    function close() {
        if (closed) return;
        closed = true;
        ::fadeoutScreen();
        destroy();
        background.destroy();
    }
    function paint(p) {
        p.newPath();
        p.roundRect(0.5, 0.5, w - 1, h - 1, 6);
        p.setColor(0xFFFFFF);
        p.fillPreserve();
        p.lineWidth = 1;
        p.setColor(0x9AA9BB);
        p.stroke();
    }
}

// A dialog button (68 x 22): a release inside calls the dialog's buttonPressed with its index.
class MessageDialogButton extends Widget {
    dialog = null;
    index = 0;
    title = "";
    pressed = false;

    constructor(dialog_, index_, title_) {
        Widget.constructor(dialog_);
        dialog = dialog_;
        index = index_;
        title = title_;
        updateOnHover = true;
        setSize(68, 22);
    }
    function mouseDown(px, py, b) {
        pressed = true;
        update();
        return true;
    }
    function mouseUp(px, py, b) {
        pressed = false;
        update();
        if (hasMouse(px, py)) dialog.buttonPressed(index);
        return true;
    }
    // Dark blue; purple while pressed.
    function paint(p) {
        paintBackground(p);
        if (pressed) {
            ::paintDialogButtonOn(p, title, 0, 0, w, h, true, isHovered);
        } else {
            ::paintDialogButton(p, title, 0, 0, w, h, false, isHovered);
        }
    }
}

// A message and a row of buttons (72 apart, the row 40 above the bottom). A button's index goes
// to closeFunc; the dialog closes unless closeFunc answers false.
class MessageDialog extends ModalDialog {
    text = "";
    closeFunc = null;
    buttons = null;

    constructor(parent_, text_, titles, closeFunc_) {
        text = text_;
        closeFunc = closeFunc_;
        var m = ::Painter(::screen);
        m.setFont("ifont", "", 14);
        var tw = m.textSize(text)[0] + 40;
        m.destroy();
        var rowW = titles.len() * 72 - 5;
        var dw = tw < rowW + 40 ? rowW + 40 : tw;
        ModalDialog.constructor(parent_, dw > 400 ? 400 : dw.tointeger(), 100);
        buttons = [];
        var left = ((w - rowW) / 2.0).tointeger();
        for (var i = 0; i < titles.len(); i++) {
            var b = ::MessageDialogButton(this, i, titles[i]);
            b.moveTo(left + i * 72, h - 40);
            buttons.append(b);
        }
    }
    function buttonPressed(index) {
        if (closeFunc == null || closeFunc(index) != false) close();
    }
    function paint(p) {
        ModalDialog.paint(p);
        p.setFont("ifont", "", 14);
        p.setColor(0x0066AA);
        p.drawTextRect(text, 20, 10, w - 40, h - 50);
    }
}

// Asks for a preset name and saves the plug-in's state under it in the root preset store
// `pluginPresets`; tells when that fails.
class SaveDialog extends ModalDialog {
    edit = null;

    constructor(parent_) {
        ModalDialog.constructor(parent_, 300, 110);
        edit = ::EditBox2(this);
        edit.setGeometry(20, 38, w - 40, 18);
        edit.colors = [0xFFFFFF, 0x243447, ::Color(0x457DD0, 64), 0x457DD0, 0x9AA9BB];
        edit.setText("New Preset");
        edit.selectAll();
        var dialog = this;
        edit.enterFunc = function(box) : (dialog) {
            dialog.buttonPressed(0);
            return false;
        };
        foreach (i, title in ["Save", "Cancel"]) ::MessageDialogButton(this, i, title).moveTo(w - 150 + i * 72, h - 32);
    }
    function buttonPressed(index) {
        var name = edit.text;
        if (edit.editing()) edit.endEditing();
        close();
        if (index != 0) return;
        var root = ::getroottable();
        if (!("pluginPresets" in root) || root.pluginPresets == null || !root.pluginPresets.savePreset(name, ::saveState()))
            ::messageBox("Error saving preset");
    }
    function paint(p) {
        ModalDialog.paint(p);
        p.setFont("ifont", "", 12);
        p.setColor(0x0066AA);
        p.drawText(20, 28, "Save current preset as:");
    }
}

// A message on the panel with buttons (["Ok"] by default); func gets the chosen button's index.
function messageBox(text, buttons = ["Ok"], func = null) {
    return MessageDialog(mainWidget, text, buttons, func);
}

// The family's dialog buttons: a rounded face with a light band over its upper half and a glow
// while hovered, in dark blue (the default action), purple, or white.
function paintButtonFace(p, title, x, y, w, h, pressed, hovered, top, bottom, ink, glow) {
    p.push();
    if (pressed) p.translate(0, 1);
    p.newPath();
    p.roundRect(x + 0.5, y + 0.5, w - 1, h - 1, 4);
    var face = Pattern().createLinear(0, y, 0, y + h);
    face.addColor(0.0, top);
    face.addColor(1.0, bottom);
    p.setPattern(face);
    p.fillPreserve();
    face.destroy();
    p.lineWidth = 1;
    p.setColor(bottom);
    p.stroke();
    p.newPath();
    p.roundRect(x + 1.5, y + 1.5, w - 3, h / 2 - 1, 3);
    p.setColor(0xFFFFFF, 40);
    p.fill();
    if (hovered) {
        p.push();
        p.operator = Painter.ADD;
        p.newPath();
        p.roundRect(x + 0.5, y + 0.5, w - 1, h - 1, 4);
        p.setColor(glow);
        p.fill();
        p.pop();
    }
    p.setFont("ifont", "", 11);
    p.setColor(ink);
    p.drawTextRect(title, x, y, w, h);
    p.pop();
}

function paintDialogButton(p, title, x, y, w, h, pressed = false, hovered = false) {
    paintButtonFace(p, title, x, y, w, h, pressed, hovered, 0x5A8FE0, COLOR_DARKBLUE, 0xFFFFFF, Color(0x457DD0, 60));
}

function paintDialogButtonOn(p, title, x, y, w, h, pressed = false, hovered = false) {
    paintButtonFace(p, title, x, y, w, h, pressed, hovered, 0x9A7BE0, 0x6A4FBF, 0xFFFFFF, Color(0x6A4FBF, 60));
}

// The white variant takes its hover colours from the root globals COLOR_HOVER_1 and
// COLOR_HOVER_2 where a product defines them.
function paintWhiteButton(p, title, x, y, w, h, pressed = false, hovered = false) {
    var root = getroottable();
    var glow = "COLOR_HOVER_1" in root ? root.COLOR_HOVER_1 : Color(0x457DD0, 40);
    var ink = hovered && "COLOR_HOVER_2" in root ? root.COLOR_HOVER_2 : COLOR_DARKBLUE;
    paintButtonFace(p, title, x, y, w, h, pressed, hovered, 0xFFFFFF, 0xDCE3EB, ink, glow);
}
