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

// The root of the panel: the background, painted straight onto the screen.
class MainWidget extends Widget {
    constructor(parent_) {
        Widget.constructor(parent_);
        isCached = false;
    }
    function paint(p) {
        p.drawImage(::imgBackground, 0, 0);
        p.setFont("ifont", "", 13);
        p.setColor(0x3C97EB);
        p.drawText(343, 140, "Beta version");
    }
}

function init() {
    imgBackground := Image(embed "background.png");
    imgHandleH := Image(embed "handleh.png", "noprocess");
    imgHandleV := Image(embed "handlev.png", "noprocess");
    // The adaptive-release check box takes this image.
    var imgCheckMark = Image(embed "checkmark.png", "noprocess");
    screen := Image(Image.RGB24, imgBackground.width, imgBackground.height);
    p := Painter(screen);
    mainWidget := MainWidget(null);
    mainWidget.setGeometry(0, 0, imgBackground.width, imgBackground.height);
}

// Lets every widget that shows a parameter the host may change look at it again.
function checkUpdateRecursive(w) {
    if ("checkUpdate" in w) w.checkUpdate();
    foreach (c in w.children) checkUpdateRecursive(c);
}

function updateParams() {
    checkUpdateRecursive(mainWidget);
}
