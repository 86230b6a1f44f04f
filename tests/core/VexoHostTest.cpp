// The command-line host against a direct run of the plug-in, and its error handling.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "HostRunner.h"
#include "TestSupport.h"
#include "VexoHostFixture.h"

using namespace vexo;
using namespace vexo::test;
namespace fs = std::filesystem;

namespace {

// The same settings applied to the plug-in directly, with the latency dropped by hand.
std::vector<float> directRun(const Wav& in, const std::vector<std::pair<int, const char*>>& settings) {
    auto p = makePlugin();
    // Any count other than 1 gets the stereo mask, so callers must pass one or two channels.
    const SpeakerMask mask = in.channels == 1 ? kSpeakerMono : kSpeakerStereo;
    p->setChannelConfig(mask, mask, 1);
    p->setSampleRate(static_cast<float>(in.rate));
    for (auto [index, text] : settings) p->setParameter(index, p->parseParameterText(index, text));
    p->resume();
    const size_t frames = in.frames.size() / in.channels;
    // The 64 extra frames of silence push the delayed end of the signal out of the plug-in: 5000
    // input frames need 5064 frames of processing.
    Channels ch(in.channels, std::vector<float>(frames + 64, 0.0f));
    for (size_t n = 0; n < frames; ++n)
        for (int c = 0; c < in.channels; ++c) ch[c][n] = in.frames[n * in.channels + c];
    // Blocks are capped at 1000 frames. A 5000-frame signal gives a block size of 1000, while a
    // 500-frame one gives 564, the whole padded length at once.
    Channels out = runBlocks(*p, ch, {frames + 64 > 1000 ? 1000 : static_cast<int>(frames + 64)});
    std::vector<float> inter(frames * in.channels);
    // Output frame n + 64 belongs to input frame n, so the result has the length of the input
    // again and lines up with what the host writes.
    for (size_t n = 0; n < frames; ++n)
        for (int c = 0; c < in.channels; ++c) inter[n * in.channels + c] = out[c][n + 64];
    return inter;
}

class VexoHost : public HostFolderTest {};

}  // namespace

// Each case runs the host and directRun on the same stored samples and demands identical bits.
// directRun knows nothing of --block or --loader, so those cases also prove that neither option
// changes the sound.
TEST_F(VexoHost, OutputMatchesADirectRunOfThePlugin) {
    struct Case {
        int channels;
        int inFormat;
        std::string args;
        std::vector<std::pair<int, const char*>> settings;
    };
    // The args string and the settings list must describe the same values, since one goes to the
    // host and the other to directRun. The second case also gives a parameter name in lower case
    // and a threshold without its unit.
    const std::vector<Case> cases = {
        {2,
         SF_FORMAT_FLOAT,
         "Threshold=-6.0dB Release=50ms A.Release=On",
         {{PARAM_THRESHOLD, "-6.0dB"}, {PARAM_RELEASE, "50ms"}, {PARAM_ADAPTIVE_RELEASE, "On"}}},
        {1,
         SF_FORMAT_PCM_16,
         "--block 37 ceiling=-3dB Threshold=-12",
         {{PARAM_CEILING, "-3dB"}, {PARAM_THRESHOLD, "-12"}}},
        {2, SF_FORMAT_FLOAT, "", {}},
        {2,
         SF_FORMAT_PCM_24,
         "--loader toolkit Threshold=-9dB Release=5ms",
         {{PARAM_THRESHOLD, "-9dB"}, {PARAM_RELEASE, "5ms"}}},
    };
    for (const auto& c : cases) {
        const Wav in = testSignal(c.channels, 5000);
        writeWav(dir_ / "in.wav", in, c.inFormat);
        // The expected run has to start from these samples, because storing as 16 or 24 bits
        // changes the generated ones and an exact comparison would then fail.
        const Wav stored = readWav(dir_ / "in.wav");  // what the host reads, after the format
        const HostRun r = runHost(dir_, "in.wav out.wav " + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        int format = 0;
        const Wav out = readWav(dir_ / "out.wav", &format);
        // The output is 32-bit float whatever the input format was; a PCM output would round the
        // samples and break the bit comparison below.
        EXPECT_EQ(format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(out.rate, 48000);
        ASSERT_EQ(out.channels, c.channels);
        const std::vector<float> want = directRun(stored, c.settings);
        ASSERT_EQ(out.frames.size(), want.size());
        // Comparing bit patterns is stricter than comparing floats: 0.0 and -0.0 count as
        // different here.
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(bitsOf(out.frames[i]), bitsOf(want[i])) << c.args << " " << i;
        EXPECT_NE(r.out.find("latency:     64 samples"), std::string::npos) << r.out;
        // The host must print each setting as the plug-in itself words it, not as it was typed, so
        // the expected text goes through parsing and back. A fresh plug-in is enough, as no audio
        // is run.
        for (auto [index, text] : c.settings) {
            auto p = makePlugin();
            char shown[256];
            p->getParameterText(index, p->parseParameterText(index, text), shown);
            EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
        }
        // Peaks as printed.
        double peakIn = 0, peakOut = 0;
        // Widened to double before the logarithm so the two printed decimals are worked out at
        // full precision. A peak of 0.5 would print as -6.02 dBFS, one of 1.6 as +4.08 dBFS.
        for (float x : stored.frames) peakIn = std::max(peakIn, std::fabs(static_cast<double>(x)));
        for (float x : want) peakOut = std::max(peakOut, std::fabs(static_cast<double>(x)));
        char line[128];
        // Both peaks are searched for as one string, so they must be printed on adjacent lines,
        // input first, with this exact spacing.
        std::snprintf(line, sizeof(line), "input peak:  %+.2f dBFS\n  output peak: %+.2f dBFS",
                      20 * std::log10(peakIn), 20 * std::log10(peakOut));
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

TEST_F(VexoHost, ExampleWithoutArguments) {
    const HostRun r = runHost(dir_, "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files(), std::vector<std::string>{"vexo-example.wav"});
    const Wav out = readWav(dir_ / "vexo-example.wav");
    EXPECT_EQ(out.channels, 2);
    // Two channels of four seconds at 44100 Hz: 352800 samples.
    EXPECT_EQ(out.frames.size(), 2u * 4 * 44100);
    EXPECT_NE(r.out.find("built-in example"), std::string::npos);
    EXPECT_NE(r.out.find("Threshold:   0.0dB"), std::string::npos) << r.out;
    // The bound lies just under full scale, so no sample may reach 1.0. A NaN would fail as well,
    // since it compares false.
    for (float x : out.frames) ASSERT_LE(std::fabs(x), 0.99999982118606567f);
}

// Both input files are valid WAV files made up front, so a case fails for the reason it names. The
// three-channel file opens properly and is turned down for its channel count alone.
TEST_F(VexoHost, ErrorsLeaveNoOutput) {
    writeWav(dir_ / "in.wav", testSignal(2, 500), SF_FORMAT_FLOAT);
    writeWav(dir_ / "three.wav", testSignal(3, 500), SF_FORMAT_FLOAT);
    struct Case {
        std::string args, message;
    };
    // Each message is a part of the expected error text. The arguments are split as a shell would,
    // so the quoted 'Release=  ' arrives with its blanks and is reported as ''. The --list cases
    // show that settings are checked even when no file is named.
    const Case cases[] = {
        {"missing.wav out.wav", "cannot open 'missing.wav'"},
        {"in.wav out.wav Gain=3", "unknown parameter 'Gain'"},
        {"in.wav out.wav Threshold=loud", "cannot read 'loud' as a value of Threshold"},
        {"in.wav out.wav Threshold=-6parsecs", "cannot read '-6parsecs'"},
        {"in.wav out.wav A.Release=Yes", "cannot read 'Yes' as a value of A.Release"},
        // The plug-in would read these as some number; on a command line they are mistakes.
        {"in.wav out.wav Threshold=nan", "cannot read 'nan' as a value of Threshold"},
        {"in.wav out.wav Ceiling=inf", "cannot read 'inf' as a value of Ceiling"},
        {"in.wav out.wav Threshold=1e999dB", "cannot read '1e999dB'"},
        {"in.wav out.wav Release=-inf", "cannot read '-inf' as a value of Release"},
        {"in.wav out.wav Threshold=", "cannot read '' as a value of Threshold"},
        {"in.wav out.wav 'Release=  '", "cannot read '' as a value of Release"},
        {"in.wav out.wav Threshold=0x10", "cannot read '0x10'"},
        {"in.wav out.wav Ceiling=-0x1p3dB", "cannot read '-0x1p3dB'"},
        {"--list Threshold=nan", "cannot read 'nan' as a value of Threshold"},
        {"--list Gain=3", "unknown parameter 'Gain'"},
        {"three.wav out.wav", "unsupported channel count 3"},
        {"in.wav out.wav --block 0", "bad block size"},
        {"in.wav out.wav --frobnicate", "unknown option"},
        {"in.wav nodir/out.wav", "cannot create 'nodir/out.wav'"},
    };
    for (const auto& c : cases) {
        const HostRun r = runHost(dir_, c.args);
        EXPECT_NE(r.status, 0) << c.args;
        // rfind with position 0 can match only at the very start, so the prefix must open the
        // message. With the newline count below, the error is exactly one line.
        EXPECT_EQ(r.err.rfind("vexo-host: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The folder is shared by all the cases, so a file left by one of them also fails those
        // after it.
        EXPECT_EQ(files(), (std::vector<std::string>{"in.wav", "three.wav"})) << c.args;
    }
}

TEST_F(VexoHost, ListShowsTheSettingsGivenWithIt) {
    // "-inf" is the decibel kind's word for silence: the bottom of the range.
    const HostRun r = runHost(dir_, "--list Threshold=-inf Release=50 a.release=on");
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared, so the order of the parameters and the untouched Ceiling count
    // too. The input has no unit for Release and a lower-case name for A.Release, yet both are
    // listed in the plug-in's own form.
    EXPECT_EQ(r.out,
              "Threshold (thresh) = -30.0dB\n"
              "Ceiling (ceiling) = 0.0dB\n"
              "Release (release) = 50.0ms\n"
              "A.Release (adaptRelease) = On\n");
    EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(VexoHost, NonFiniteInputSamplesAreCountedApartFromThePeak) {
    Wav in = testSignal(2, 2000);
    // The signal peaks at no more than 0.3 + 1.6 = 1.9, so a quarter of it stays under 0.5 and the
    // expected input peak is below full scale.
    for (float& x : in.frames) x *= 0.25f;
    const float inf = std::numeric_limits<float>::infinity();
    // Samples are interleaved in pairs: index 100 is frame 50 of the first channel, 801 is frame
    // 400 of the second, and 3999 is the very last sample, which catches a scan that stops short.
    in.frames[100] = std::numeric_limits<float>::quiet_NaN();
    in.frames[801] = inf;
    in.frames[3999] = -inf;
    writeWav(dir_ / "in.wav", in, SF_FORMAT_FLOAT);
    // The bad samples must be skipped here too, or an infinity would become the peak and the
    // expected line would be wrong.
    double peak = 0;
    for (float x : in.frames)
        if (std::isfinite(x)) peak = std::max(peak, std::fabs(static_cast<double>(x)));
    char line[128];
    // The text ends at the start of the output peak line, which pins the count between the two
    // peaks without fixing the output's value.
    std::snprintf(line, sizeof line,
                  "  input peak:  %+.2f dBFS\n  non-finite:  3 input samples (NaN or infinite, not in the "
                  "input peak)\n  output peak: ",
                  20 * std::log10(peak));
    for (const char* loader : {"vst3", "toolkit"}) {
        const HostRun r = runHost(dir_, std::string("--loader ") + loader + " in.wav out.wav");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(line), std::string::npos) << loader << "\n" << r.out;
    }
    // A clean input says nothing of it.
    writeWav(dir_ / "clean.wav", testSignal(1, 500), SF_FORMAT_FLOAT);
    const HostRun clean = runHost(dir_, "clean.wav");
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out.find("non-finite"), std::string::npos) << clean.out;
}
