// Standard sliders and value boxes: the image sliders and their twins that carry the
// parameter's text, the engraved label, and the value boxes with arrows.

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
