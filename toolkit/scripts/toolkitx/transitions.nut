// Transitions (snapshots of the screen that fade, zoom, wipe or fly away over the panel) and
// the tooltip box.

// Transitions: a snapshot of the whole screen over the panel that changes a little every frame
// until it is gone. The snapshot is drawn aligned with the screen.
class ModalTransition extends Widget {
    image = null;
    fader = 1.0;
    factor = 0.7;

    constructor(factor_ = 0.7) {
        Widget.constructor(::mainWidget);
        image = ::Image(::Image.RGB24, ::screen.width, ::screen.height);
        var snap = ::Painter(image);
        snap.drawImage(::screen, 0, 0);
        snap.destroy();
        setGeometry(0, 0, ::mainWidget.w, ::mainWidget.h);
        factor = factor_;
        enablePoll();
        enabled = false;
        isCached = false;
    }
    // Decays every frame; on even frames stays in front, repaints and ends when faded.
    function tick() {
        fader *= factor;
        if ((::frameCounter & 1) == 0) {
            raise();
            update();
            if (fader <= 0.01) destroyLater();
        }
    }
}

class ModalFadeout extends ModalTransition {
    function paint(p) {
        p.drawImageWithAlpha(image, -globalX(), -globalY(), fader);
    }
}

class ModalZoomout extends ModalTransition {
    function paint(p) {
        var s = 1.0 / (0.1 * fader + 0.9);
        p.translate(w * (1.0 - s) / 2, 0);
        p.scale(s, s);
        p.drawImageWithAlpha(image, -globalX(), -globalY(), fader);
    }
}

class ModalWipe extends ModalTransition {
    function paint(p) {
        var d = (h * (1.0 - fader)).tointeger();
        p.rect(0, d, w, h - d);
        p.clip();
        p.drawImage(image, -globalX(), -globalY());
    }
    // The wipe moves every frame.
    function tick() {
        fader *= factor;
        raise();
        update();
        if (fader <= 0.01) destroyLater();
    }
}

class ModalFlyin extends ModalTransition {
    function paint(p) {
        var s = 1.0 / (0.1 * fader + 0.9);
        p.translate(-w * s, 0);
        p.drawImage(image, -globalX(), -globalY());
    }
}

function fadeoutRect(x, y, w, h, factor = 0.7) {
    var t = ModalFadeout(factor);
    t.x = x;
    t.y = y;
    t.w = w;
    t.h = h;
    return t;
}

function zoomoutRect(x, y, w, h, factor = 0.8) {
    var t = ModalZoomout(factor);
    t.setGeometry(x, y, w, h);
    return t;
}

function flyinRect(x, y, w, h, factor = 0.7) {
    var t = ModalFlyin(factor);
    t.setGeometry(x, y, w, h);
    return t;
}

function fadeoutScreen(factor = 0.7) {
    return ModalFadeout(factor);
}

function wipeRect(x, y, w, h, factor = 0.7) {
    var t = ModalWipe(factor);
    t.setGeometry(x, y, w, h);
    return t;
}

function wipeScreen(factor = 0.7) {
    return ModalWipe(factor);
}

// The tooltip box: shown 30 frames after the pointer came to rest on a widget with a tooltip.
class TooltipWidget extends Widget {
    text = "";
    padding = 5;
    counter = 0;
    shouldShow = false;

    constructor(parent_) {
        Widget.constructor(parent_);
        _visible = false;
        enablePoll();
    }
    function setText(str) {
        text = str;
        var m = ::Painter(::screen);
        m.setFont("KeltoFont", "", 11);
        var size = m.textSize(str);
        m.destroy();
        setSize(size[0] + 2 * padding + 4, size[1] + 2 * padding + 4);
    }
    function showAt(px, py) {
        moveTo(px, py);
        counter = 0;
        shouldShow = true;
    }
    function show(on) {
        if (on) {
            shouldShow = true;
            return;
        }
        shouldShow = false;
        if (_visible) {
            ::fadeoutRect(globalX(), globalY(), w, h);
            this.visible = false;
        }
    }
    function tick() {
        if (!shouldShow || _visible) return;
        if (counter >= 30 && ::enableTooltips) {
            this.visible = true;
        } else {
            counter++;
        }
    }
    function paint(p) {
        paintBackground(p);
        p.translate(0.5, 0.5);
        p.setColor(0x000000, 32);
        foreach (offset in [3, 2, 1]) {
            p.newPath();
            p.roundRect(offset, offset, w - 4, h - 4, 2);
            p.fill();
        }
        p.newPath();
        p.roundRect(0, 0, w - 4, h - 4, 2);
        p.setColor(0xFFFFE1);
        p.fillPreserve();
        p.setColor(0x000000);
        p.lineWidth = 1;
        p.stroke();
        p.setFont("KeltoFont", "", 11);
        p.drawTextRect(text, 0, 0, w - 4, h - 4);
    }
}
