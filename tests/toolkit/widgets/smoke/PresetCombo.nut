// Smoke: a PresetCombo whose menu (rows from y = 41) reports the preset under the pointer.
#include "harness"

function makeSubject(root) {
    var c = PresetCombo(root);
    c.setGeometry(30, 20, 80, 20);
    c.presets = ["Init", "Warm", "Loud"];
    c.selectedIndex = 0;
    c.onHoverChange = function(index) {
        ::log("hover " + index);
    };
    c.onChange = function(combo) {
        ::log("change " + combo.selectedIndex);
    };
    return c;
}
