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
