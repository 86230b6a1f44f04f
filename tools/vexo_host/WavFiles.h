// WAV input and output through libsndfile; the output appears only when it is complete.
#pragma once

#include <memory>
#include <string>

#include "Render.h"

namespace vexo::host {

enum class SampleFormat { Float32, Pcm16, Pcm24 };

class WavSink : public AudioSink {
public:
    virtual bool commit(std::string* error) = 0;  // moves the finished file into place
};

std::unique_ptr<AudioSource> openWavSource(const std::string& path, std::string* error);
// Writes to a temporary file beside path; destroying an uncommitted sink removes it.
std::unique_ptr<WavSink> createWavSink(const std::string& path, int channels, double rate,
                                       SampleFormat format, std::string* error);

}  // namespace vexo::host
