// Smoke: a ThemeButton draws its images and calls onClick when a press is released over it.
#include "harness"

function makeSubject(root) {
    var b = ThemeButton(root);
    b.setGeometry(30, 20, 80, 24);
    b.image = testImage(80, 24, 0x666666);
    b.image2 = testImage(80, 24, 0x999999);
    b.text = "Theme";
    b.onClick = function(button) {
        ::log("click");
    };
    return b;
}
