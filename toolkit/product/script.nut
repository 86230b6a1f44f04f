// The limiter's panel: one 478 x 235 background with the product's controls on it. This source
// is the compilation unit of the embedded GUI script: it pulls in the toolkit and the product
// family's sources where their definitions belong in the main body's order.

#include "../../toolkit/scripts/cairo"
#include "../../toolkit/scripts/toolkitx"

// The tone correction in force for every image and colour from here on.
gamma1_lev0 = 0.1;
gamma1_lev1 = 1.0;
gamma1_fade = 0.1;

#include "widgetdlg"
#include "widgets"

// In the font store before init runs; the store keeps the first registration of each name.
embedFont("ifont.ttf", embed "ifont.ttf");
embedFont("keltocond.ttf", embed "keltocond.ttf");
embedFont("kelto.ttf", embed "kelto.ttf");

// The logo and "Web" globe at the top right: darkened by itself at rest, a little brighter under
// the pointer, pressed in while held; a release on it opens the product page.
class WebClick extends Widget {
    xhover = false;

    constructor(par) {
        Widget.constructor(par);
        isCached = true;
        updateOnHover = true;
        setGeometry(401, 0, 68, 56);
    }
    function paint(p) {
        if (hasClickGrab != 0) {
            p.setColor(0x000000, 10);
            p.rect(0, 0, w, h);
            p.fill();
            p.translate(1, 1);
        }
        paintBackground(p);
        p.push();
        if (!xhover) {
            p.operator = ::Painter.MULTIPLY;
            p.drawImageWithAlpha(::imgBackground, -globalX(), -globalY(), 0.5);
        } else {
            p.operator = ::Painter.ADD;
            p.drawImageWithAlpha(::imgBackground, -globalX(), -globalY(), 0.04);
        }
        p.pop();
    }
    function mouseEnter() {
        ::fadeoutRect(globalX(), globalY(), w, h, 0.5);
        xhover = true;
        update();
    }
    function mouseExit() {
        ::fadeoutRect(globalX(), globalY(), w, h, 0.9);
        xhover = false;
    }
    function mouseDown(x, y, b) {
        update();
        return true;
    }
    function mouseUp(x, y, b) {
        update();
        if (hasMouse(x, y)) {
            // The plug-in gives the page-opening function; an editor without it opens nothing.
            var root = ::getroottable();
            if ("__fnf0543736bdab449c341461d96c98e726" in root) root.__fnf0543736bdab449c341461d96c98e726();
            xhover = false;
            update();
        }
        return true;
    }
}

// A switch parameter shown by an image over the box the background draws: the image when on,
// nothing when off. Clicking toggles it; switching on also sets Release to 250 ms. The host hears
// each of the two changes as an edit of its own.
class CheckBox extends Widget {
    image = null;
    paramName = "";
    oldValue = -1;

    constructor(par, img) {
        Widget.constructor(par);
        image = img;
        setSize(img.width, img.height);
    }
    function paramIndex() {
        return ::getParamIndexFromId(paramName);
    }
    function paint(p) {
        var value = ::getParameter(paramIndex());
        if (value > 0.5) p.drawImage(image, 0, 0);
        oldValue = value;
    }
    // Host changes reach the box here (updateParams), not by polling.
    function checkUpdate() {
        var value = ::getParameter(paramIndex());
        if (value != oldValue) {
            oldValue = value;
            update();
        }
    }
    function mouseDown(x, y, b) {
        var index = paramIndex();
        ::paramGestureStart(index);
        ::setParameter(index, ::getParameter(index) > 0.5 ? 0.0 : 1.0);
        ::paramGestureEnd(index);
        update();
        ::fadeoutRect(globalX(), globalY(), w, h);
        if (::getParameter(index) > 0.5) {
            ::setParamTextAsEdit(::getParamIndexFromId("release"), "250ms");
            var release = ::slRelease, box = release.editBox;
            release.update();
            // The box shows the new time at once, under its slow cross-fade.
            box.updateFromSlider();
            ::fadeoutRect(release.globalX(), release.globalY(), release.w, release.h, 0.94);
            ::fadeoutRect(box.globalX(), box.globalY(), box.w, box.h, 0.94);
        }
        return true;
    }
}

// The root of the panel: the background, painted straight onto the screen.
class MainWidget extends Widget {
    constructor(par) {
        Widget.constructor(par);
        isCached = false;
    }
    function paint(p) {
        p.drawImage(::imgBackground, 0, 0);
        p.setFont("ifont", "", 13);
        p.setColor(0x3C97EB);
        p.drawText(343, 140, "Beta version");
    }
}

// An edit box for each slider, right-aligned over the slider's right end. Each shows its text
// from the first frame on rather than after the first poll.
function createEditBox(elem) {
    foreach (slider in elem) {
        var box = ParamEditBox(mainWidget, slider);
        box.textAlign = [1.0, 0.5];
        box.font = ["KeltoFont", "", 12];
        box.setGeometry(slider.x + slider.w - 64, slider.y - box.h - 1, 64, box.h);
        box.updateFromSlider();
    }
}

function init() {
    imgBackground := Image(embed "background.png");
    imgHandleH := Image(embed "handleh.png", "noprocess");
    imgHandleV := Image(embed "handlev.png", "noprocess");
    screen := Image(Image.RGB24, imgBackground.width, imgBackground.height);
    p := Painter(screen);
    mainWidget := MainWidget(null);
    mainWidget.setGeometry(0, 0, imgBackground.width, imgBackground.height);
    WebClick(mainWidget);
    slThresh := TinySliderH(mainWidget);
    slThresh.moveTo(154, 92);
    slThresh.paramName = "thresh";
    slThresh.drawTrack = false;
    slThresh.drawTrackRight = false;
    slRelease := TinySliderH(mainWidget);
    slRelease.moveTo(154, 141);
    slRelease.paramName = "release";
    slCeiling := TinySlider(mainWidget);
    slCeiling.moveTo(441, 84);
    slCeiling.paramName = "ceiling";
    createEditBox([slRelease, slThresh, slCeiling]);
    cbAdaptRelease := CheckBox(mainWidget, Image(embed "checkmark.png", "noprocess"));
    cbAdaptRelease.paramName = "adaptRelease";
    cbAdaptRelease.moveTo(282, 170);
}

// Lets every widget that shows a parameter the host may change look at it again.
function checkUpdateRecursive(w) {
    if ("checkUpdate" in w) w.checkUpdate();
    foreach (c in w.children) checkUpdateRecursive(c);
}

function updateParams() {
    checkUpdateRecursive(mainWidget);
}
