// More standard widgets: an image button, a second engraved label, a short-lived notice and a
// moving glass pane; and the names of classes and values, for debugging.

// A button drawn from images: image, or image2 while pressed, with the text offs pixels in.
class ThemeButton extends Button {
    image = null;
    image2 = null;
    offs = 5;
    font = "Trebuchet MS";
    fontSize = 11;
    color = 0;

    constructor(parent_) {
        Button.constructor(parent_);
        color = 0;
    }
    function paint(p) {
        var img = pressed && image2 != null ? image2 : image;
        if (img != null && img.valid) p.drawImage(img, 0, 0);
        p.setFont(font, "", fontSize);
        p.setColor(color);
        p.drawTextRectPos(_text, offs, pressed ? 1 : 0, w - 2 * offs, h, 0, 0.5);
    }
}

// The engraved label with its text on the left.
class TPLabel2 extends TPLabel {
    function paint(p) {
        paintLayers(p, 0.0);
    }
}

// A notice centred on its parent (text width + 60, at most 240, by 30) that stays for `frames`
// frames, then fades by a factor of 0.8 a frame and is gone below 0.01.
class PresetFlash extends Widget {
    text = "";
    frames = 20;
    opacity = 1.0;
    counter = 0;

    constructor(parent_, text_ = "") {
        Widget.constructor(parent_);
        text = text_;
        isCached = false;
        var tw = ::widgetTextSize(::eurostileFontName, 11, 1.0, 1.0, text)[0];
        var fw = (tw + 60).tointeger();
        setSize(fw > 240 ? 240 : fw, 30);
        centerOn(parent_);
        enablePoll();
    }
    function tick() {
        counter++;
        if (counter <= frames) return;
        opacity *= 0.8;
        update();
        if (opacity < 0.01) destroy();
    }
    function paint(p) {
        p.newPath();
        p.roundRect(0.5, 0.5, w - 1, h - 1, 6);
        p.setColor(0.0, 0.0, 0.0, 0.75 * opacity);
        p.fillPreserve();
        p.lineWidth = 1;
        p.setColor(1.0, 1.0, 1.0, 0.35 * opacity);
        p.stroke();
        p.setFont(::eurostileFontName, "", 11);
        p.setColor(1.0, 1.0, 1.0, opacity);
        p.drawTextRect(text, 0, 0, w, h);
    }
}

// A pane of glass that drifts by (velx, vely) every frame and bounces off the screen's edges.
class GlassPane extends Widget {
    velx = 1;
    vely = 1;

    constructor(parent_) {
        Widget.constructor(parent_);
        isCached = false;
        enablePoll();
    }
    function tick() {
        if (::screen == null) return;
        var gx = globalX(), gy = globalY();
        if (gx + velx < 0 || gx + w + velx > ::screen.width) velx = -velx;
        if (gy + vely < 0 || gy + h + vely > ::screen.height) vely = -vely;
        moveTo(x + velx, y + vely);
    }
    function paint(p) {
        var g = ::Pattern().createLinear(0, 0, 0, h);
        g.addColor(0.0, 1.0, 1.0, 1.0, 0.35);
        g.addColor(0.45, 1.0, 1.0, 1.0, 0.12);
        g.addColor(1.0, 1.0, 1.0, 1.0, 0.06);
        p.newPath();
        p.roundRect(0.5, 0.5, w - 1, h - 1, 4);
        p.setPattern(g);
        p.fillPreserve();
        g.destroy();
        p.lineWidth = 1;
        p.setColor(1.0, 1.0, 1.0, 0.5);
        p.stroke();
    }
}

// The name of the first root class p is an instance of, else p's type name.
function classOf(p) {
    if (typeof p == "instance") {
        foreach (name, value in getroottable()) {
            if (typeof value == "class" && p instanceof value) return name;
        }
    }
    return typeof p;
}

// ":" + name for every root class p is an instance of, else p's type name.
function classOfEx(p) {
    var names = "";
    if (typeof p == "instance") {
        foreach (name, value in getroottable()) {
            if (typeof value == "class" && p instanceof value) names += ":" + name;
        }
    }
    return names == "" ? typeof p : names;
}

// The root name whose value is p, else "object".
function nameOf(p) {
    foreach (name, value in getroottable()) {
        if (value == p) return name;
    }
    return "object";
}
