// Smoke: a ComboBox bound to the adaptive release; its menu opens below it (rows from y = 41).
#include "harness"

function makeSubject(root) {
    var c = ComboBox(root);
    c.setGeometry(30, 20, 80, 20);
    c.items = ["Off", "On"];
    c.bindParam("adaptRelease");
    c.onChange = function(combo) {
        ::log("change " + combo.selectedIndex);
    };
    return c;
}
