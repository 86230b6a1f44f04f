// Smoke: a PresetButton calls onClick when a press is released over it.
#include "harness"

function makeSubject(root) {
    var b = PresetButton(root);
    b.setGeometry(30, 20, 100, 20);
    b.text = "Factory";
    b.onClick = function(button) {
        ::log("click");
    };
    return b;
}
