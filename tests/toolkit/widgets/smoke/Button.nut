// Smoke: a Button calls onClick when a press is released over it.
#include "harness"

function makeSubject(root) {
    var b = Button(root);
    b.setGeometry(30, 20, 80, 24);
    b.text = "Reset";
    b.onClick = function(button) {
        ::log("click");
    };
    return b;
}
