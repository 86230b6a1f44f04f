// The editor harness: what a person checks of the editor without a window. The plug-in and the
// editor come from the toolkit factories, the editor runs on a window that only records, and the
// view's idle step is the one a Cocoa view runs from its timer.
#include "EditorHarness.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "EditorEvents.h"
#include "OutputFile.h"
#include "ParameterText.h"
#include "StateFile.h"
#include "ToolkitEngine.h"
#include "vexo/AudioPluginEditor.h"
#include "vexo/GuiScriptImage.h"
#include "vexo/OSInterface.h"
#include "vexo/PluginGui.h"
#include "vexo/PluginInterface.h"
#include "vexo/UrlLauncher.h"

namespace vexo::host {
namespace {

constexpr size_t kMaxScriptBytes = size_t{64} << 20;  // the product's compiled script is under 1 MiB
constexpr size_t kMaxEventsBytes = size_t{16} << 20;

bool fail(std::string* error, const std::string& message) {
    *error = message;
    return false;
}

// The window: it keeps the redraw request as the Cocoa view keeps its repaint flag, so that the
// bitmap is painted again before it is written, exactly when a view would paint before drawing.
class RecordingWindow final : public OSInterface {
public:
    void windowUpdate() override { needsRepaint = true; }
    bool needsRepaint = true;
};

// The product page opens nothing here; the request is reported.
void printOpenRequest(const char* url) { std::printf("open %s\n", url); }

// Host callbacks 1 (parameter changed) and 2 (state loaded) flag the editor for a refresh, as
// the adapters do.
int32_t flagRefresh(PluginInterface*, void* context, const char*, void*, int32_t, uint32_t) {
    *static_cast<bool*>(context) = true;
    return 1;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(),
                                                        data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

class Harness {
public:
    Harness(PluginInterface* plugin, PluginGui* gui, RecordingWindow& window, bool& refresh)
        : window(window),
          refresh(refresh),
          pluginExt_(dynamic_cast<PluginInterfaceExt*>(plugin)),
          gui_(gui) {}

    RecordingWindow& window;
    bool& refresh;  // set by the plug-in's callbacks

    // One step of the view's idle clock: a flagged refresh first, then the tick.
    void step() {
        refreshIfFlagged();
        gui_->tick();
        present();
    }

    // A view draws between events when the editor asked for it; so does the harness, because
    // the script may copy what is on screen (its cross-fades start from the last frame shown).
    void present() {
        if (!window.needsRepaint) return;
        window.needsRepaint = false;
        gui_->paint();
    }

    void refreshIfFlagged() {
        if (!refresh) return;
        refresh = false;
        gui_->updateParams();
        if (pluginExt_) {
            const int32_t n = pluginExt_->getChangedParameterCount();
            const int32_t* changed = pluginExt_->getChangedParameters();
            for (int32_t i = 0; i < n; ++i) gui_->updateSingleParam(changed[i]);
            pluginExt_->clearChangedParameters();
        }
    }

    // The bitmap as a view would draw it now, encoded as PNG.
    bool png(std::vector<uint8_t>* out, int* width, int* height, std::string* error) {
        present();
        void* pixels = nullptr;
        int stride = 0;
        if (!gui_->getBitmap(&pixels, width, height, &stride) || !pixels || *width <= 0 || *height <= 0)
            return fail(error, "the editor has no bitmap to write (the GUI script painted no surface)");
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, *width, *height, stride);
        out->clear();
        const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendBytes, out);
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS)
            return fail(error, std::string("cannot encode the bitmap: ") + cairo_status_to_string(status));
        return true;
    }

    bool run(const EditorEvent& e, const std::string& eventsName, std::string* error) {
        using Kind = EditorEvent::Kind;
        const std::string where = eventsName + ":" + std::to_string(e.line) + ": ";
        switch (e.kind) {
            case Kind::Move:
                gui_->setModifiers(e.modifiers);
                gui_->mouseMove(e.x, e.y);
                break;
            case Kind::Down:
                gui_->setModifiers(e.modifiers);
                gui_->mouseDown(e.x, e.y, e.buttons);
                break;
            case Kind::Up:
                gui_->setModifiers(e.modifiers);
                gui_->mouseUp(e.x, e.y, e.buttons);
                break;
            case Kind::Drag: drag(e); break;
            case Kind::Wheel:
                gui_->setModifiers(e.modifiers);
                gui_->mouseWheel(e.x, e.y, e.deltaX, e.deltaY);
                break;
            case Kind::Key:
                gui_->setModifiers(e.modifiers);
                gui_->keyDown(e.key);
                gui_->keyUp(e.key);
                break;
            case Kind::Text: gui_->textInput(e.text.c_str()); break;
            case Kind::Tick:
                for (int32_t i = 0; i < e.count; ++i) step();
                break;
            case Kind::Png: {
                std::vector<uint8_t> bytes;
                int w = 0, h = 0;
                std::unique_ptr<OutputFile> file;
                if (!png(&bytes, &w, &h, error) || !(file = OutputFile::prepare(e.text, error)) ||
                    file->open(error) < 0 || !file->write(bytes.data(), bytes.size(), error) ||
                    !file->commit(error))
                    return fail(error, where + *error);
                break;
            }
            case Kind::Eval: {
                std::string text;
                AudioPluginEditor* editor = gui_->getEditor();
                if (!editor || !editor->evaluate(e.text, &text))
                    return fail(error, where + "eval failed (the script's report is on standard output)");
                std::printf("%s\n", text.c_str());
                break;
            }
        }
        present();
        return true;
    }

private:
    // Press, moves of at most 4 pixels with an idle step after each, release.
    void drag(const EditorEvent& e) {
        gui_->setModifiers(e.modifiers);
        gui_->mouseDown(e.x, e.y, e.buttons);
        present();
        const int64_t dx = int64_t{e.x2} - e.x, dy = int64_t{e.y2} - e.y;
        const int64_t span = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        const int64_t moves = (span + 3) / 4;
        for (int64_t i = 1; i <= moves; ++i) {
            gui_->setModifiers(e.modifiers);
            gui_->mouseMove(static_cast<int32_t>(e.x + dx * i / moves),
                            static_cast<int32_t>(e.y + dy * i / moves));
            present();
            step();
        }
        gui_->setModifiers(e.modifiers);
        gui_->mouseUp(e.x2, e.y2, e.buttons);
    }

    PluginInterfaceExt* pluginExt_;
    PluginGui* gui_;
};

struct GuiDestroyer {
    void operator()(PluginGuiInterface* gui) const { gui->destroy(); }
};

}  // namespace

bool runEditorHarness(const EditorRunOptions& o, std::string* error) {
    // Everything that can be refused is checked before the editor opens.
    std::vector<EditorEvent> events;
    if (!o.events.empty()) {
        std::vector<uint8_t> bytes;
        if (!readRegularFile(o.events, kMaxEventsBytes, "an events file", &bytes, error)) return false;
        if (!parseEditorEvents(o.events, std::string(bytes.begin(), bytes.end()), &events, error))
            return false;
    }
    std::vector<uint8_t> script;
    if (!o.script.empty()) {
        if (!readRegularFile(o.script, kMaxScriptBytes, "a GUI script", &script, error)) return false;
        if (script.empty()) return fail(error, "'" + o.script + "' is empty");
    } else if (!embeddedGuiScript().data) {
        return fail(error, "the built-in GUI script does not unpack: give one with --gui-script FILE");
    }
    std::unique_ptr<OutputFile> pngFile, stateFile;
    if (!(pngFile = OutputFile::prepare(o.png, error))) return false;
    if (!o.saveState.empty() && !(stateFile = OutputFile::prepare(o.saveState, error))) return false;
    if (stateFile && !stateFile->streamed() && stateFile->sameTarget(*pngFile))
        return fail(error, "the state and the bitmap would be the same file '" + o.saveState + "'");

    PluginInterface* plugin = nullptr;
    std::unique_ptr<HostEngine> engine = createToolkitEngine(error, &plugin);
    if (!engine) return false;
    if (!o.loadState.empty()) {
        std::vector<uint8_t> state;
        if (!readStateFile(o.loadState, &state, error)) return false;
        if (!engine->loadState(state, error)) return fail(error, o.loadState + ": " + *error);
    }

    const ScopedGuiScriptImage image(
        script.empty() ? ScriptImage{} : ScriptImage{script.data(), static_cast<int32_t>(script.size())});
    const UrlLauncher previousLauncher = setUrlLauncher(printOpenRequest);
    struct RestoreLauncher {
        UrlLauncher launcher;
        ~RestoreLauncher() { setUrlLauncher(launcher); }
    } restoreLauncher{previousLauncher};

    // The window and the refresh flag outlive the editor, which outlives the harness.
    RecordingWindow window;
    bool refresh = false;
    std::unique_ptr<PluginGuiInterface, GuiDestroyer> gui(createToolkitPluginGui());
    if (!gui) return fail(error, "the editor factory returned no editor");
    Harness harness(plugin, static_cast<PluginGui*>(gui.get()), window, refresh);
    plugin->setCallback(CALLBACK_PARAMETER_CHANGED, flagRefresh, &refresh);
    plugin->setCallback(CALLBACK_STATE_LOADED, flagRefresh, &refresh);
    gui->open(plugin, &window);

    if (!applyAssignments(*engine, o.assignments, error)) return false;
    harness.refreshIfFlagged();
    for (const EditorEvent& e : events)
        if (!harness.run(e, o.events, error)) return false;

    std::vector<uint8_t> png;
    int width = 0, height = 0;
    if (!harness.png(&png, &width, &height, error)) return false;
    if (pngFile->open(error) < 0 || !pngFile->write(png.data(), png.size(), error)) return false;
    if (stateFile) {
        std::vector<uint8_t> state;
        if (!engine->saveState(&state, error) || stateFile->open(error) < 0 ||
            !stateFile->write(state.data(), state.size(), error))
            return false;
    }
    if (!commitAll({pngFile.get(), stateFile.get()}, error)) return false;

    std::printf("%s\n", engine->name().c_str());
    std::printf("  editor:      %s (%d x %d)\n", o.png.c_str(), width, height);
    printParameterTexts(*engine);
    return true;
}

}  // namespace vexo::host
