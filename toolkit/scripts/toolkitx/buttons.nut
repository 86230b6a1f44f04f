// Standard buttons: the image widget, the push button, the toggle button and the preset
// button.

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
