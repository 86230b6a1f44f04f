// WAV input and output through libsndfile; the output is written into an OutputFile, which puts it in
// place only when it is complete.
#pragma once

#include <memory>
#include <string>

#include "OutputFile.h"
#include "Render.h"

namespace vexo::host {

enum class SampleFormat { Float32, Pcm16, Pcm24 };

class WavSink : public AudioSink {
public:
    virtual bool finish(std::string* error) = 0;  // completes the header; the file commits apart
};

std::unique_ptr<AudioSource> openWavSource(const std::string& path, std::string* error);
// Writes into the file's temporary file; the file must outlive the sink.
std::unique_ptr<WavSink> createWavSink(OutputFile& file, int channels, double rate, SampleFormat format,
                                       std::string* error);

}  // namespace vexo::host
