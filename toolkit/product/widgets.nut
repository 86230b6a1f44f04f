// Widgets of the product family. This source replaces the toolkit's fade-out transition with
// the family's own; the sliders and edit boxes join it with the panel's controls.

editClipboard := "";

// The family's cross-fade: the old pixels of a rectangle fade out over what is painted there
// next (factor 0.94 slowly, 0.5 quickly).
class ModalFadeout extends ModalTransition {
    function paint(p) {
        p.drawImageWithAlpha(image, -globalX(), -globalY(), fader);
    }
}

// Cross-fades a rectangle of the panel (panel coordinates) from its present look.
function fadeoutRect(x, y, w, h, factor = 0.7) {
    var t = ModalFadeout(factor);
    t.setGeometry(x, y, w, h);
    return t;
}
