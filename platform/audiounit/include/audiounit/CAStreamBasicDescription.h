// A stream format with the queries and edits the SDK makes of it.
#pragma once

#include "audiotoolbox/CoreAudioTypes.h"

class CAStreamBasicDescription : public AudioStreamBasicDescription {
public:
    enum CommonPCMFormat {
        kPCMFormatOther = 0,
        kPCMFormatFloat32 = 1,
        kPCMFormatInt16 = 2,
        kPCMFormatFixed824 = 3,
        kPCMFormatFloat64 = 4,
    };

    // All fields zero: a format that matches anything.
    CAStreamBasicDescription();
    // Implicit, as in the SDK: a plain format converts wherever a description is wanted.
    CAStreamBasicDescription(const AudioStreamBasicDescription& desc);
    CAStreamBasicDescription(double inSampleRate, UInt32 inNumChannels, CommonPCMFormat pcmf,
                             bool inIsInterleaved);
    CAStreamBasicDescription& operator=(const AudioStreamBasicDescription& v);

    bool IsPCM() const { return mFormatID == kAudioFormatLinearPCM; }
    bool IsInterleaved() const { return (mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0; }
    bool IsFloat() const { return (mFormatFlags & kAudioFormatFlagIsFloat) != 0; }
    bool IsSignedInteger() const { return (mFormatFlags & kAudioFormatFlagIsSignedInteger) != 0; }
    bool IsNativeEndian() const {
        return (mFormatFlags & kAudioFormatFlagIsBigEndian) == kAudioFormatFlagsNativeEndian;
    }

    UInt32 NumberChannels() const { return mChannelsPerFrame; }
    // Channels per buffer, and buffers per stream: one of the two is 1.
    UInt32 NumberInterleavedChannels() const { return IsInterleaved() ? mChannelsPerFrame : 1; }
    UInt32 NumberChannelStreams() const { return IsInterleaved() ? 1 : mChannelsPerFrame; }
    // Bytes of one sample of one channel; 0 when the format does not say.
    UInt32 SampleWordSize() const;
    UInt32 FramesToBytes(UInt32 nframes) const { return nframes * mBytesPerFrame; }
    UInt32 BytesToFrames(UInt32 nbytes) const { return mBytesPerFrame > 0 ? nbytes / mBytesPerFrame : 0; }

    bool IdentifyCommonPCMFormat(CommonPCMFormat& outFormat, bool* outIsInterleaved = nullptr) const;

    // Native float32 PCM, packed, with the channel count; the rate is left as it is.
    void SetCanonical(UInt32 nChannels, bool interleaved);
    void SetAUCanonical(UInt32 nChannels, bool interleaved) { SetCanonical(nChannels, interleaved); }
    // Keeps the sample type and rate, changes the channel count and interleaving.
    void ChangeNumberChannels(UInt32 nChannels, bool interleaved);

    // With wildcards, a zero field on either side matches anything and format flags are compared
    // by meaning (see operator==); without, every field must be the same.
    bool IsEqual(const AudioStreamBasicDescription& other, bool interpretingWildcards = true) const;

    static void ResetFormat(AudioStreamBasicDescription& inDescription);
};

// The SDK's equality: wildcards match, and flags that do not change meaning are ignored.
bool operator==(const AudioStreamBasicDescription& x, const AudioStreamBasicDescription& y);
inline bool operator!=(const AudioStreamBasicDescription& x, const AudioStreamBasicDescription& y) {
    return !(x == y);
}
