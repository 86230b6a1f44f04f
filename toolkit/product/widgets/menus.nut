// The menu box, the family's cross-fade (it replaces the toolkit's), pop-up menus, the soft
// button they are drawn as, and the front preset flash.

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
