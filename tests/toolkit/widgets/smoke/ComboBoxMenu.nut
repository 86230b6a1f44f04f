// Smoke: a ComboBoxMenu opened by a press at (40, 25), its rows 20 pixels from y = 21.
#include "harness"

function makeSubject(root) {
    var m = ComboBoxMenu(root);
    m.items = ["Soft", "Medium", "Hard"];
    m.popup(30, 20, 80, 40, 25);
    return m;
}
