// Stream-format helpers with the SDK's rules for equality and channel changes.
#include "audiounit/CAStreamBasicDescription.h"

#include <cstring>

// Builds, recognizes, alters and compares descriptions of audio sample formats. The constructors
// start from zeroed fields or copy a description, and the setters keep the byte counts in step
// with channels and interleaving: interleaved frames cover all channels, others just one.
// SampleWordSize recovers the width of one sample from those counts, and both recognition and
// channel changes rely on it. Comparison comes in two forms: operator== treats zero fields as
// wildcards, while IsEqual can also compare exactly.
CAStreamBasicDescription::CAStreamBasicDescription() { ResetFormat(*this); }

CAStreamBasicDescription::CAStreamBasicDescription(const AudioStreamBasicDescription& desc)
    : AudioStreamBasicDescription(desc) {}

CAStreamBasicDescription::CAStreamBasicDescription(double inSampleRate, UInt32 inNumChannels,
                                                   CommonPCMFormat pcmf, bool inIsInterleaved) {
    ResetFormat(*this);
    mSampleRate = inSampleRate;
    mFormatID = kAudioFormatLinearPCM;
    mFramesPerPacket = 1;
    mChannelsPerFrame = inNumChannels;
    UInt32 wordSize = 0;
    switch (pcmf) {
        case kPCMFormatFloat32:
            wordSize = 4;
            mFormatFlags = kAudioFormatFlagsNativeFloatPacked;
            break;
        case kPCMFormatFloat64:
            wordSize = 8;
            mFormatFlags = kAudioFormatFlagsNativeFloatPacked;
            break;
        case kPCMFormatInt16:
            wordSize = 2;
            mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
            break;
        case kPCMFormatFixed824:
            wordSize = 4;
            // The number of fraction bits is stored in the flags from bit 7 upwards, here 24 of
            // the 32 bits. IdentifyCommonPCMFormat reads the same field to tell this format from
            // plain integers.
            mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | (24u << 7);
            break;
        // Any other format keeps the rate, format id and channel count set above, but its flags
        // and sample sizes stay zero.
        default: return;
    }
    mBitsPerChannel = wordSize * 8;
    if (inIsInterleaved) {
        mBytesPerPacket = mBytesPerFrame = wordSize * inNumChannels;
    } else {
        // A frame in a non-interleaved buffer holds one channel, so stereo float has 4 bytes per
        // frame here and 8 when interleaved.
        mFormatFlags |= kAudioFormatFlagIsNonInterleaved;
        mBytesPerPacket = mBytesPerFrame = wordSize;
    }
}

CAStreamBasicDescription& CAStreamBasicDescription::operator=(const AudioStreamBasicDescription& v) {
    AudioStreamBasicDescription::operator=(v);
    return *this;
}

UInt32 CAStreamBasicDescription::SampleWordSize() const {
    // Interleaved stereo with 8 bytes per frame gives 8 / 2 = 4. Both operands are checked, so an
    // incomplete description gives 0 and not a division by zero.
    return (mBytesPerFrame > 0 && NumberInterleavedChannels() > 0)
               ? mBytesPerFrame / NumberInterleavedChannels()
               : 0;
}

bool CAStreamBasicDescription::IdentifyCommonPCMFormat(CommonPCMFormat& outFormat,
                                                       bool* outIsInterleaved) const {
    outFormat = kPCMFormatOther;
    // After this early exit outIsInterleaved has not been written, so callers should not read it
    // unless they set it beforehand.
    if (!IsPCM() || mFramesPerPacket != 1 || mBytesPerFrame != mBytesPerPacket || !IsNativeEndian())
        return false;
    if (outIsInterleaved != nullptr) *outIsInterleaved = IsInterleaved();
    const UInt32 word = SampleWordSize();
    if (IsFloat()) {
        // The container width and the valid bits must both match, so 24-bit samples in 4-byte
        // words are reported as kPCMFormatOther.
        if (word == 4 && mBitsPerChannel == 32) outFormat = kPCMFormatFloat32;
        if (word == 8 && mBitsPerChannel == 64) outFormat = kPCMFormatFloat64;
    } else if (IsSignedInteger()) {
        const UInt32 fraction = (mFormatFlags >> 7) & 0x3F;
        if (word == 2 && mBitsPerChannel == 16 && fraction == 0) outFormat = kPCMFormatInt16;
        if (word == 4 && mBitsPerChannel == 32 && fraction == 24) outFormat = kPCMFormatFixed824;
    }
    return outFormat != kPCMFormatOther;
}

// Sets 32-bit native float but leaves the sample rate alone, so a caller starting from an empty
// description must set that itself.
void CAStreamBasicDescription::SetCanonical(UInt32 nChannels, bool interleaved) {
    mFormatID = kAudioFormatLinearPCM;
    mFormatFlags = kAudioFormatFlagsNativeFloatPacked;
    mBitsPerChannel = 32;
    mChannelsPerFrame = nChannels;
    mFramesPerPacket = 1;
    if (interleaved) {
        mBytesPerPacket = mBytesPerFrame = nChannels * 4;
    } else {
        mBytesPerPacket = mBytesPerFrame = 4;
        mFormatFlags |= kAudioFormatFlagIsNonInterleaved;
    }
}

void CAStreamBasicDescription::ChangeNumberChannels(UInt32 nChannels, bool interleaved) {
    UInt32 wordSize = SampleWordSize();  // before anything changes
    // Without a usable frame size the width comes from the bit depth, rounded up to whole bytes:
    // 20 bits give (20 + 7) / 8 = 3.
    if (wordSize == 0) wordSize = (mBitsPerChannel + 7) / 8;
    mChannelsPerFrame = nChannels;
    mFramesPerPacket = 1;
    if (interleaved) {
        // Changing interleaved stereo float to 6 interleaved channels keeps the 4-byte width and
        // gives 24 bytes per frame.
        mBytesPerPacket = mBytesPerFrame = nChannels * wordSize;
        mFormatFlags &= ~static_cast<UInt32>(kAudioFormatFlagIsNonInterleaved);
    } else {
        mBytesPerPacket = mBytesPerFrame = wordSize;
        mFormatFlags |= kAudioFormatFlagIsNonInterleaved;
    }
}

void CAStreamBasicDescription::ResetFormat(AudioStreamBasicDescription& d) { std::memset(&d, 0, sizeof d); }

namespace {

// Compares flags after clearing the bits that make no difference for linear PCM; for other formats
// the flags must be identical unless one side is a wildcard.
bool matchFormatFlags(const AudioStreamBasicDescription& x, const AudioStreamBasicDescription& y) {
    UInt32 xFlags = x.mFormatFlags;
    UInt32 yFlags = y.mFormatFlags;
    // Zero flags mean "unspecified", and this must be tested before any bits are cleared, or flags
    // reduced to zero below would pass as wildcards.
    if (x.mFormatID == 0 || y.mFormatID == 0 || xFlags == 0 || yFlags == 0) return true;
    if (x.mFormatID == kAudioFormatLinearPCM) {
        // This bit lets a format say that it really has no flags set, as opposed to unspecified
        // ones. It has done its work once the wildcard test is past.
        xFlags &= ~static_cast<UInt32>(kAudioFormatFlagsAreAllClear);
        yFlags &= ~static_cast<UInt32>(kAudioFormatFlagsAreAllClear);
        // Packed samples have no alignment; float samples have no signedness.
        if (xFlags & yFlags & kAudioFormatFlagIsPacked) {
            xFlags &= ~static_cast<UInt32>(kAudioFormatFlagIsAlignedHigh);
            yFlags &= ~static_cast<UInt32>(kAudioFormatFlagIsAlignedHigh);
        }
        if (xFlags & yFlags & kAudioFormatFlagIsFloat) {
            xFlags &= ~static_cast<UInt32>(kAudioFormatFlagIsSignedInteger);
            yFlags &= ~static_cast<UInt32>(kAudioFormatFlagIsSignedInteger);
        }
        // Single bytes have no endianness; one channel is neither interleaved nor not.
        if (x.mBitsPerChannel <= 8 && (xFlags & kAudioFormatFlagIsPacked))
            xFlags &= ~static_cast<UInt32>(kAudioFormatFlagIsBigEndian);
        // Each side is judged by its own bit depth, unlike the packed and float rules, which need
        // the flag on both sides.
        if (y.mBitsPerChannel <= 8 && (yFlags & kAudioFormatFlagIsPacked))
            yFlags &= ~static_cast<UInt32>(kAudioFormatFlagIsBigEndian);
        if (x.mChannelsPerFrame == 1 && y.mChannelsPerFrame == 1) {
            xFlags &= ~static_cast<UInt32>(kAudioFormatFlagIsNonInterleaved);
            yFlags &= ~static_cast<UInt32>(kAudioFormatFlagIsNonInterleaved);
        }
    }
    return xFlags == yFlags;
}

template <class T>
bool matchField(T a, T b) {
    // Zero on either side matches anything, so a partly filled description can serve as a pattern.
    return a == 0 || b == 0 || a == b;
}

}  // namespace

// Because of the wildcards this equality is not transitive: a rate of 0 matches both 44100 and
// 48000, which do not match each other. It therefore does not suit lookups that need a true
// equivalence.
bool operator==(const AudioStreamBasicDescription& x, const AudioStreamBasicDescription& y) {
    return matchField(x.mSampleRate, y.mSampleRate) && matchField(x.mFormatID, y.mFormatID) &&
           matchFormatFlags(x, y) && matchField(x.mBytesPerPacket, y.mBytesPerPacket) &&
           matchField(x.mFramesPerPacket, y.mFramesPerPacket) &&
           matchField(x.mBytesPerFrame, y.mBytesPerFrame) &&
           matchField(x.mChannelsPerFrame, y.mChannelsPerFrame) &&
           matchField(x.mBitsPerChannel, y.mBitsPerChannel);
}

bool CAStreamBasicDescription::IsEqual(const AudioStreamBasicDescription& other,
                                       bool interpretingWildcards) const {
    if (interpretingWildcards) return *this == other;
    // In the exact comparison zero equals only zero and the flags must agree bit for bit, so two
    // mono formats that differ only in the non-interleaved flag are unequal.
    return mSampleRate == other.mSampleRate && mFormatID == other.mFormatID &&
           mFormatFlags == other.mFormatFlags && mBytesPerPacket == other.mBytesPerPacket &&
           mFramesPerPacket == other.mFramesPerPacket && mBytesPerFrame == other.mBytesPerFrame &&
           mChannelsPerFrame == other.mChannelsPerFrame && mBitsPerChannel == other.mBitsPerChannel;
}
