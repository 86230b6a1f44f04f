// vexo-host: a command-line stand-in for an audio workstation that drives the Vexo Limiter plug-in
// over a WAV file (or a built-in example) and reports levels, latency and parameter settings.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EditorHarness.h"
#include "ExampleSignal.h"
#include "HostEngine.h"
#include "OutputFile.h"
#include "ParameterText.h"
#include "Render.h"
#include "StateFile.h"
#include "WavFiles.h"

using namespace vexo::host;

namespace {

constexpr const char* kDefaultExampleOutput = "vexo-example.wav";

// The parsed command line. Empty strings mean "not given", except that parseArguments fills in an
// output name for every audio run.
struct Options {
    std::string input, output;
    // Kept in command-line order and applied in that order, so when a parameter is named twice the
    // later text is set last.
    std::vector<std::pair<std::string, std::string>> assignments;  // name, text
    SampleFormat format = SampleFormat::Float32;
    int blockSize = 512;
    bool list = false;
    bool bypass = false;
    std::string loadState, saveState;
    EngineOptions engine;
    // The editor harness: --editor names its PNG; the audio run's own options are refused with it.
    std::string editorPng, guiScript, guiEvents;
    // The audio-only options as they were typed, collected so that a refusal beside --editor can
    // name the first of them.
    std::vector<std::string> audioOnly;
};

// The loader names come from engineKinds, so the help text follows the loader table without an
// edit here.
void usage(FILE* to) {
    std::string loaders;
    for (const auto& k : engineKinds()) loaders += (loaders.empty() ? "" : ", ") + k;
    std::fprintf(to,
                 "usage: vexo-host [options] [INPUT.wav [OUTPUT.wav]] [Name=Value ...]\n"
                 "Runs INPUT through the Vexo Limiter and writes OUTPUT (default INPUT-limited.wav),\n"
                 "aligned with the input (the 64-sample latency is compensated). Without INPUT it\n"
                 "renders a built-in example to %s.\n"
                 "Parameters are set by their own display text: Threshold=-6.0dB Release=50ms A.Release=On\n"
                 "options:\n"
                 "  -o, --output FILE        output file\n"
                 "  --format float|pcm16|pcm24   output samples (default float, 32-bit)\n"
                 "  --block N                frames per process call, 1..65536 (default 512)\n"
                 "  --list                   print the parameters and exit\n"
                 "  --bypass                 render through the format's own bypass (vst3, aax and au\n"
                 "                           loaders): the output then equals the input\n"
                 "  --loader NAME            how the plug-in is loaded: %s (default vst3)\n"
                 "  --plugin PATH            the bundle the vst3/aax/au loader loads (default: the built one)\n"
                 "  --load-state FILE        start from a saved state (settings given still apply)\n"
                 "  --save-state FILE        save the state after the settings (VST3 component state\n"
                 "                           with vst3, the chunks and bypass of an AAX session with\n"
                 "                           aax, the class info with au, the bare chunk with toolkit)\n"
                 "  --editor OUT.png         open the editor headless instead: apply the settings, run\n"
                 "                           the events and write the editor's bitmap (toolkit loader)\n"
                 "  --gui-script FILE        the GUI script the editor loads (source or compiled)\n"
                 "  --gui-events FILE        window events for the editor, one a line (see README.md)\n"
                 "  -h, --help               this text\n",
                 kDefaultExampleOutput, loaders.c_str());
}

// Returns false so that a caller can set the message and leave in one statement. A message built
// from the old *error is complete before the assignment, so callers may prefix the text already
// there.
bool fail(std::string* error, const std::string& message) {
    *error = message;
    return false;
}

// std::exit does not run the destructors of local objects, so this must not be called while an
// OutputFile is alive: its temporary file would stay behind. Here it is called only while parsing
// and from main after run or the harness has returned.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vexo-host: %s\n", message.c_str());
    std::exit(1);
}

// Works in two passes: the loop sorts arguments into options, assignments and file names, then the
// checks below it, which need the whole command line, refuse bad combinations and work out the
// output name. Any error ends the process, so a returned Options is consistent.
Options parseArguments(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop's own index, so the next argument is consumed whatever it looks like:
        // "-o --list" names a file "--list".
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) fail(std::string("missing value after ") + what);
            return argv[++i];
        };
        // A separate test ahead of the chain, because these options are still handled below; it
        // only records that they were used.
        if (a == "-o" || a == "--output" || a == "--format" || a == "--block" || a == "--list" ||
            a == "--loader" || a == "--plugin" || a == "--bypass")
            o.audioOnly.push_back(a);
        if (a == "-h" || a == "--help") {
            usage(stdout);
            std::exit(0);
        } else if (a == "-o" || a == "--output") {
            o.output = value("--output");
        } else if (a == "--format") {
            const std::string f = value("--format");
            if (f == "float")
                o.format = SampleFormat::Float32;
            else if (f == "pcm16")
                o.format = SampleFormat::Pcm16;
            else if (f == "pcm24")
                o.format = SampleFormat::Pcm24;
            else
                fail("unknown format '" + f + "' (float, pcm16 or pcm24)");
        } else if (a == "--block") {
            const std::string b = value("--block");
            char* end = nullptr;
            const long n = std::strtol(b.c_str(), &end, 10);
            // *end refuses trailing text such as "512x". A number too large for long comes back
            // from strtol as LONG_MAX or LONG_MIN, which the range check refuses, and the range
            // also makes the cast to int lossless.
            if (b.empty() || *end || n < 1 || n > 65536) fail("bad block size '" + b + "'");
            o.blockSize = static_cast<int>(n);
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--bypass") {
            o.bypass = true;
        } else if (a == "--loader") {
            o.engine.kind = value("--loader");
        } else if (a == "--plugin") {
            o.engine.path = value("--plugin");
        } else if (a == "--load-state") {
            o.loadState = value("--load-state");
        } else if (a == "--save-state") {
            o.saveState = value("--save-state");
        } else if (a == "--editor") {
            o.editorPng = value("--editor");
        } else if (a == "--gui-script") {
            o.guiScript = value("--gui-script");
        } else if (a == "--gui-events") {
            o.guiEvents = value("--gui-events");
        } else if (a.size() > 1 && a[0] == '-' && a.find('=') == std::string::npos) {
            // Reached only by arguments without '='; "-x=1" goes on to the assignments and fails
            // later as an unknown parameter. A lone "-" is taken as a file name.
            fail("unknown option '" + a + "' (see --help)");
        } else if (const size_t eq = a.find('='); eq != std::string::npos) {
            // Splits at the first '=', so a value may contain more of them. Any bare argument with
            // '=' counts as a setting, so an output file with such a name has to be given through
            // -o.
            o.assignments.emplace_back(trimBlanks(a.substr(0, eq)), trimBlanks(a.substr(eq + 1)));
        } else {
            positional.push_back(a);
        }
    }
    // The state options and the assignments are absent from these checks because both kinds of run
    // accept them.
    if (o.editorPng.empty()) {
        if (!o.guiScript.empty() || !o.guiEvents.empty()) fail("--gui-script and --gui-events need --editor");
    } else {
        if (!positional.empty()) fail("--editor takes no audio files (see --help)");
        if (!o.audioOnly.empty()) fail(o.audioOnly.front() + " does not apply to --editor");
        // Leaves before the output name is worked out, since the harness writes to editorPng
        // instead.
        return o;
    }
    if (positional.size() > 2) fail("too many file names (see --help)");
    if (!positional.empty()) o.input = positional[0];
    if (positional.size() == 2) {
        // Only an explicit -o can have filled output at this point, so the second file name would
        // contradict it.
        if (!o.output.empty()) fail("two output files given");
        o.output = positional[1];
    }
    if (o.output.empty()) {
        if (o.input.empty()) {
            o.output = kDefaultExampleOutput;
        } else {
            std::string stem = o.input;
            // The suffix is compared without case and dropped: "a/song.WAV" becomes
            // "a/song-limited.wav", in the same folder. A name without the suffix is kept whole,
            // so "take.aif" gives "take.aif-limited.wav".
            if (stem.size() > 4 && lowerCase(stem.substr(stem.size() - 4)) == ".wav")
                stem.resize(stem.size() - 4);
            o.output = stem + "-limited.wav";
        }
    }
    return o;
}

const char* formatName(SampleFormat f) {
    return f == SampleFormat::Float32 ? "32-bit float"
           : f == SampleFormat::Pcm16 ? "16-bit PCM"
                                      : "24-bit PCM";
}

// Checks every output before any work is done: none may replace a file that the run reads.
bool prepareOutputs(const Options& o, std::unique_ptr<OutputFile>* wav, std::unique_ptr<OutputFile>* state,
                    std::string* error) {
    // prepare creates no file, so a refusal further down leaves nothing to remove. The state
    // pointer stays null without --save-state, which later code relies on.
    if (!(*wav = OutputFile::prepare(o.output, error))) return false;
    if (!o.saveState.empty() && !(*state = OutputFile::prepare(o.saveState, error))) return false;
    for (const OutputFile* out : {wav->get(), state->get()}) {
        if (!out) continue;
        // isFile compares device and inode, so another spelling of the path or a link to the input
        // is caught too. An output that does not exist yet never matches.
        if (!o.input.empty() && out->isFile(o.input))
            return fail(error, "'" + out->path() + "' is the input file");
        // Saving over the state just loaded is how a preset is updated; the WAV may not replace it.
        if (out == wav->get() && !o.loadState.empty() && out->isFile(o.loadState))
            return fail(error, "'" + out->path() + "' is the state file given to --load-state");
    }
    // Catches two new files as well: "-o a --save-state ./a" resolves to one path. A streamed
    // state is exempt because it replaces nothing, so both may go to /dev/null.
    if (*state && !(*state)->streamed() && (*state)->sameTarget(**wav))
        return fail(error, "the state and the output would be the same file '" + o.saveState + "'");
    return true;
}

// Called after the commit, so the report appears only for a run whose files are in place.
void printReport(HostEngine& engine, const Options& o, const std::string& inputLabel,
                 const AudioSource& source, const RenderStats& stats) {
    std::printf("%s\n", engine.name().c_str());
    std::printf("  input:       %s (%.0f Hz, %d channel%s, %lld frames, %.3f s)\n", inputLabel.c_str(),
                source.sampleRate(), source.channels(), source.channels() == 1 ? "" : "s",
                static_cast<long long>(stats.frames),
                static_cast<double>(stats.frames) / source.sampleRate());
    std::printf("  output:      %s (%s)\n", o.output.c_str(), formatName(o.format));
    std::printf("  latency:     %d samples (compensated: the output lines up with the input)\n",
                stats.latency);
    if (o.bypass) std::printf("  bypass:      on\n");
    printParameterTexts(engine);
    std::printf("  input peak:  %s\n", formatDbfs(stats.inputPeak).c_str());
    if (stats.nonFiniteInputs > 0)
        std::printf("  non-finite:  %lld input sample%s (NaN or infinite, not in the input peak)\n",
                    static_cast<long long>(stats.nonFiniteInputs), stats.nonFiniteInputs == 1 ? "" : "s");
    std::printf("  output peak: %s\n", formatDbfs(stats.outputPeak).c_str());
}

// Fails with the message in error; every file of the run is left as it was.
bool run(const Options& o, std::string* error) {
    // The steps run from cheap to costly and touch the disk late: settings are checked first, then
    // the output paths, then the audio is rendered into temporary files.
    std::unique_ptr<HostEngine> engine = createEngine(o.engine, error);
    if (!engine) return false;

    // The state is loaded before the assignments so that settings on the command line override the
    // saved values.
    if (!o.loadState.empty()) {
        std::vector<uint8_t> state;
        if (!readStateFile(o.loadState, &state, error)) return false;
        if (!engine->loadState(state, error)) return fail(error, o.loadState + ": " + *error);
    }
    if (!applyAssignments(*engine, o.assignments, error)) return false;
    // Comes after the state and the settings, so the list shows the resulting values; it returns
    // before any output is prepared.
    if (o.list) {
        for (int i = 0; i < engine->parameterCount(); ++i)
            std::printf("%s (%s) = %s\n", engine->parameterName(i).c_str(), engine->parameterId(i).c_str(),
                        engine->parameterText(i).c_str());
        return true;
    }

    if (o.bypass && !engine->setBypass(true, error)) return false;

    // Declared before the sink, which is built on wavFile and so is destroyed first. On every
    // early return the destructors remove the temporary files not yet committed.
    std::unique_ptr<OutputFile> wavFile, stateFile;
    if (!prepareOutputs(o, &wavFile, &stateFile, error)) return false;

    std::unique_ptr<AudioSource> source =
        o.input.empty() ? createExampleSource() : openWavSource(o.input, error);
    if (!source) return false;
    const std::string inputLabel = o.input.empty() ? "built-in example" : o.input;
    // The engine takes its rate and channel count from the source, so the source must be open
    // first; blockSize is the largest block it has to accept.
    if (!engine->start(source->sampleRate(), source->channels(), o.blockSize, error))
        return fail(error, inputLabel + ": " + *error);

    std::unique_ptr<WavSink> sink =
        createWavSink(*wavFile, source->channels(), source->sampleRate(), o.format, error);
    if (!sink) return false;
    RenderStats stats;
    // finish runs only after a complete render, and its failure also stops the run before anything
    // is committed.
    if (!render(*engine, *source, *sink, o.blockSize, &stats, error) || !sink->finish(error)) return false;
    // open must come before write, which refuses to work without a descriptor.
    if (stateFile) {
        std::vector<uint8_t> state;
        if (!engine->saveState(&state, error) || stateFile->open(error) < 0 ||
            !stateFile->write(state.data(), state.size(), error))
            return false;
    }
    // Only now, with everything written, does any of it take the place of what was there.
    if (!commitAll({wavFile.get(), stateFile.get()}, error)) return false;

    printReport(*engine, o, inputLabel, *source, stats);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away or a file-size limit makes a write fail with an error, which the host
    // reports and cleans up after, instead of killing it with a temporary file left behind.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const Options o = parseArguments(argc, argv);
    std::string error;
    if (!o.editorPng.empty()) {
        // Filled by position: the members are mostly strings, so a changed order in
        // EditorRunOptions would still compile and swap the paths.
        const EditorRunOptions editor{o.editorPng, o.guiScript, o.guiEvents,
                                      o.loadState, o.saveState, o.assignments};
        if (!runEditorHarness(editor, &error)) fail(error);
        return 0;
    }
    // run has returned, so its engine and output files are already destroyed when fail exits with
    // status 1.
    if (!run(o, &error)) fail(error);
    return 0;
}
