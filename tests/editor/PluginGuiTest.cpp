// The editor object as the views drive it: results before open, forwarding once open, the wheel,
// the bitmap, reopening and destroying; and the plug-in's script functions in a real editor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "vexo/PluginGui.h"
#include "vexo/UrlLauncher.h"

using namespace vexo;
using namespace vexo::test;

namespace {

// Opens a PluginGui on a plug-in and a window with a script source, and destroys it at the end.
struct OpenGui {
    // The script image override lasts only for this constructor, so `open` has to run inside it;
    // an image set up later by a test meets no leftover from here. Initialising `script` first
    // means the image is made from the member, which lives as long as the GUI does.
    explicit OpenGui(const std::string& source, PluginInterface* plugin = nullptr) : script(source) {
        ScopedGuiScriptImage image(imageOf(script));
        gui = static_cast<PluginGui*>(newPluginGui());
        gui->open(plugin, &os);
    }
    // This body runs before the members are destroyed, so the GUI goes while the window and script
    // text it was opened with still exist. The plug-in isn't owned here: a test that passes one
    // destroys it after this object has left its scope.
    ~OpenGui() { gui->destroy(); }
    // A failed evaluation gives "error" instead of a result, which lets a test expect a script
    // failure with the same comparison it uses for values.
    std::string eval(const std::string& expression) {
        std::string text;
        return gui->getEditor()->evaluate(expression, &text) ? text : "error";
    }
    std::string script;
    RecordingOS os;
    PluginGui* gui;
};

// The launcher callback receives nothing but the address, so what it records has to be global, and
// a test clears the list before it counts.
std::vector<std::string> gOpened;
void recordUrl(const char* url) { gOpened.push_back(url); }

}  // namespace

TEST(PluginGui, BeforeOpenEveryOperationIsHarmless) {
    PluginGuiInterface* gui = newPluginGui();
    int marker = 0;
    gui->setUserData(&marker);
    EXPECT_EQ(gui->getUserData(), &marker);
    void* pixels = &marker;
    // Values no real bitmap would have, so the checks below show that a refused call leaves its
    // outputs alone: the three still add up to -15.
    int w = -5, h = -5, s = -5;
    EXPECT_FALSE(gui->getBitmap(&pixels, &w, &h, &s));
    EXPECT_EQ(pixels, &marker);
    EXPECT_EQ(w + h + s, -15);
    gui->paint();
    EXPECT_EQ(gui->mouseDown(1, 2, 1), 0);
    EXPECT_EQ(gui->mouseUp(1, 2, 1), 0);
    EXPECT_EQ(gui->mouseMove(1, 2), 0);
    EXPECT_EQ(gui->mouseWheel(1, 2, 1.0f, 1.0f), 0);
    EXPECT_FALSE(gui->keyDown(65));
    EXPECT_FALSE(gui->keyUp(65));
    EXPECT_FALSE(gui->textInput("a"));
    EXPECT_EQ(gui->setModifiers(9), 0);
    EXPECT_EQ(static_cast<PluginGui*>(gui)->getModifiers(), 9);  // recorded all the same
    gui->tick();
    gui->updateParams();
    gui->updateSingleParam(0);
    EXPECT_EQ(gui->paramAt(1, 2), -1);
    EXPECT_FALSE(gui->dragEnter(1, 2, 0, "x"));
    EXPECT_FALSE(gui->dragMove(1, 2));
    EXPECT_FALSE(gui->dragLeave());
    EXPECT_FALSE(gui->dragDrop(1, 2));
    auto* concrete = static_cast<PluginGui*>(gui);
    ProbePlugin* plugin = new ProbePlugin();
    concrete->setPlugin(plugin);  // nothing at all without an editor
    EXPECT_EQ(concrete->getPlugin(), nullptr);
    EXPECT_EQ(concrete->getOSInterface(), nullptr);
    concrete->callScript("init");
    gui->destroy();
    // The GUI never took the plug-in, so destroying the GUI leaves it to be destroyed here.
    plugin->destroy();
}

TEST(PluginGui, OpenForwardsAndAnswers) {
    ProbePlugin* plugin = new ProbePlugin();
    {
        // The inner scope closes the GUI before the plug-in is destroyed. The handlers append to
        // one global string, so a single comparison at the end checks the arguments and the order
        // of the calls together.
        OpenGui g(
            "log := \"\"\n"
            "function mouseDown(x, y, b) { log += \"d\" + x + \",\" + y + \",\" + b + \" \"\n return false "
            "}\n"
            "function setModifiers(m) { log += \"m\" + m + \" \"\n return false }\n"
            "function textInput(t) { log += \"t\" + t + \" \"\n return true }\n"
            "function keyDown(k) { return k == \"escape\" }\n"
            "function paramAt(x, y) { return x > 10 ? 2 : -1 }\n"
            "function dragEnter(x, y, k, t) { return t == \"file\" }\n",
            plugin);
        EXPECT_EQ(g.gui->getPlugin(), plugin);
        EXPECT_EQ(g.gui->getOSInterface(), &g.os);
        EXPECT_EQ(g.gui->mouseDown(3, 4, 2), 1);  // 1 whatever the script answers
        EXPECT_EQ(g.gui->setModifiers(4), 1);
        EXPECT_EQ(g.gui->getModifiers(), 4);
        EXPECT_FALSE(g.gui->textInput(nullptr));  // no call
        EXPECT_TRUE(g.gui->textInput("q"));
        // The script gets a key name, not the number: 27 reaches it as "escape" and is taken,
        // while 13 is not.
        EXPECT_TRUE(g.gui->keyDown(27));
        EXPECT_FALSE(g.gui->keyDown(13));
        EXPECT_EQ(g.gui->paramAt(11, 0), 2);
        EXPECT_EQ(g.gui->paramAt(1, 0), -1);
        EXPECT_TRUE(g.gui->dragEnter(0, 0, 1, "file"));
        // The script defines no `dragLeave`, and a missing handler counts as not handled.
        EXPECT_FALSE(g.gui->dragLeave());
        // There is one "t" entry although `textInput` was called twice, because the null text
        // never reached the script.
        EXPECT_EQ(g.eval("log"), "d3,4,2 m4 tq ");
        EXPECT_EQ(plugin->lockDepth, 0);
    }
    plugin->destroy();
}

TEST(PluginGui, TheWheelSendsVerticalFirstAndDropsZeroAndNaN) {
    OpenGui g(
        "axes := \"\"\nfunction mouseWheel(x, y, a, d) { axes += a + \":\" + d + \" \"\n return true }\n");
    // The horizontal amount comes before the vertical one in this call, but the script hears axis
    // 1 (vertical, -1) first and then axis 0 (horizontal, 2).
    EXPECT_EQ(g.gui->mouseWheel(0, 0, 2.0f, -1.0f), 1);
    EXPECT_EQ(g.eval("axes"), "1:-1 0:2 ");
    g.eval("axes = \"\"");
    EXPECT_EQ(g.gui->mouseWheel(0, 0, 0.0f, 0.0f), 1);
    // NaN compares unequal to zero, so a plain test for nonzero would let it through. Only the
    // vertical 0.5 may arrive, and the previous call, with two zeros, must add nothing while still
    // answering 1.
    EXPECT_EQ(g.gui->mouseWheel(0, 0, std::numeric_limits<float>::quiet_NaN(), 0.5f), 1);
    EXPECT_EQ(g.eval("axes"), "1:0.5 ");
}

TEST(PluginGui, GetBitmapShowsTheCachedFrame) {
    OpenGui g(
        "paints := 0\n"
        "s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 4)\n"
        "autodelete(s, \"cairo_surface_t\")\n"
        "function paint() { paints++\n return s }\n");
    EXPECT_EQ(g.eval("paints"), "1");  // the first frame
    void* pixels = nullptr;
    int w = 0, h = 0, stride = 0;
    ASSERT_TRUE(g.gui->getBitmap(&pixels, &w, &h, &stride));
    EXPECT_NE(pixels, nullptr);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    // Six pixels of four bytes each make a row of 24 bytes.
    EXPECT_EQ(stride, 24);
    // Each output is optional. The paint count stays at 1 after both calls, so reading the bitmap
    // never runs the script's `paint`; an explicit paint raises it to 2.
    EXPECT_TRUE(g.gui->getBitmap(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(g.eval("paints"), "1");
    g.gui->paint();
    EXPECT_EQ(g.eval("paints"), "2");
}

TEST(PluginGui, OpenTwiceThenDestroy) {
    ProbePlugin* plugin = new ProbePlugin();
    PluginGuiInterface* gui = createToolkitPluginGui();
    PluginGuiInterface* other = createToolkitPluginGui();
    EXPECT_NE(gui, other);
    // Destroying a second GUI here also shows that the two are independent, since the first is
    // opened and used afterwards.
    other->destroy();
    // This script leaves a surface and a memory block to be released with its VM, so reopening has
    // something to clean up.
    const std::string first =
        "s := cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 3)\n"
        "autodelete(s, \"cairo_surface_t\")\n"
        "block := cairo_byteptr_create(100)\n"
        "autodelete(block, \"byteptr\")\n"
        "function paint() { return s }\n";
    const std::string second = "function paint() { return null }\n";
    // Declared outside both scopes because the two opens share this window and the GUI holds it
    // until it is destroyed.
    RecordingOS os;
    {
        ScopedGuiScriptImage image(imageOf(first));
        EXPECT_EQ(gui->open(plugin, &os), 1);
    }
    int w = 0;
    ASSERT_TRUE(gui->getBitmap(nullptr, &w, nullptr, nullptr));
    EXPECT_EQ(w, 3);
    {
        ScopedGuiScriptImage image(imageOf(second));
        EXPECT_EQ(gui->open(plugin, &os), 1);  // the first VM, its surface and block are gone
    }
    ASSERT_TRUE(gui->getBitmap(nullptr, &w, nullptr, nullptr));
    // `w` still held 3 from the first script, so the 0 is written by this call: a `paint` that
    // returns null gives an empty bitmap, yet the call succeeds.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(plugin->lockDepth, 0);
    gui->destroy();  // LeakSanitizer checks that nothing of either editor is left
    plugin->destroy();
}

TEST(PluginScriptFunctions, OpenTheProductPageThroughTheLauncher) {
    PluginInterface* plugin = createPluginInstance();
    // The launcher is shared by the whole process, so the previous one is kept and put back before
    // the test ends.
    const UrlLauncher previous = setUrlLauncher(recordUrl);
    gOpened.clear();
    {
        OpenGui g("", plugin);
        EXPECT_EQ(g.eval("typeof __fnf0543736bdab449c341461d96c98e726"), "function");
        EXPECT_EQ(g.eval("__fn45a6372516610969373ad8a0ef81a4c7()"), "null");
        EXPECT_TRUE(gOpened.empty());
        EXPECT_EQ(g.eval("__fnf0543736bdab449c341461d96c98e726()"), "null");
        // The extra argument makes the call fail before anything is launched, so the final list
        // holds one address from the valid call and none from this one.
        EXPECT_EQ(g.eval("__fnf0543736bdab449c341461d96c98e726(\"https://elsewhere\")"), "error");
    }
    setUrlLauncher(previous);
    EXPECT_EQ(gOpened, std::vector<std::string>{"https://www.orlenbrask.com/vexolimiter"});
    plugin->destroy();
}
