// libsndfile-backed WAV reader and writer.
#include "WavFiles.h"

#include <sndfile.h>

namespace vexo::host {
namespace {

// Reads through a libsndfile handle it owns from construction on: openWavSource hands over an open
// file and the destructor closes it. Channel count and rate come from the SF_INFO that sf_open
// filled in.
class SndSource final : public AudioSource {
public:
    SndSource(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
    ~SndSource() override { sf_close(file_); }
    int channels() const override { return info_.channels; }
    double sampleRate() const override { return info_.samplerate; }
    int64_t read(float* interleaved, int64_t frames) override {
        const sf_count_t n = sf_readf_float(file_, interleaved, frames);
        // Zero frames means either the end of the file or a failure, and only sf_error tells them
        // apart. Frames that did arrive are returned first, even when fewer than asked for.
        if (n == 0 && sf_error(file_) != SF_ERR_NO_ERROR) return -1;
        return n;
    }

private:
    SNDFILE* file_;
    SF_INFO info_;
};

// Owns its libsndfile handle but not the descriptor beneath it. The handle is closed either by
// finish, which reports the result, or by the destructor, which drops it.
class SndSink final : public WavSink {
public:
    SndSink(SNDFILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    ~SndSink() override {
        if (file_) sf_close(file_);
    }
    bool write(const float* interleaved, int64_t frames) override {
        // Counts are in frames, not samples, so a partial write shows up as a smaller number and
        // becomes false.
        return sf_writef_float(file_, interleaved, frames) == frames;
    }
    bool finish(std::string* error) override {
        const int rc = sf_close(file_);
        // Cleared whatever the result, because sf_close has released the handle and the destructor
        // must not close it again.
        file_ = nullptr;
        if (rc != 0) {
            *error = "cannot finish '" + path_ + "'";
            return false;
        }
        return true;
    }

private:
    SNDFILE* file_;
    std::string path_;
};

}  // namespace

std::unique_ptr<AudioSource> openWavSource(const std::string& path, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        *error = "cannot open '" + path + "': " + sf_strerror(nullptr);
        return nullptr;
    }
    return std::make_unique<SndSource>(file, info);
}

std::unique_ptr<WavSink> createWavSink(OutputFile& output, int channels, double rate, SampleFormat format,
                                       std::string* error) {
    SF_INFO info{};
    info.channels = channels;
    // SF_INFO holds an integer rate, so a fraction is cut off: 44100.5 becomes 44100.
    info.samplerate = static_cast<int>(rate);
    info.format = SF_FORMAT_WAV | (format == SampleFormat::Float32 ? SF_FORMAT_FLOAT
                                   : format == SampleFormat::Pcm16 ? SF_FORMAT_PCM_16
                                                                   : SF_FORMAT_PCM_24);
    const int fd = output.open(error);
    if (fd < 0) return nullptr;
    // The descriptor stays the output's: it flushes and commits the file after libsndfile is done.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        *error = "cannot create '" + output.path() + "': " + sf_strerror(nullptr);
        return nullptr;
    }
    // Has libsndfile clamp samples beyond full scale when it converts float to 16 or 24 bits;
    // without it they could wrap round to the opposite sign.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The PEAK chunk carries a wall-clock timestamp; without it the same render gives the same file.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return std::make_unique<SndSink>(file, output.path());
}

}  // namespace vexo::host
