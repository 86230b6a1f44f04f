// Core Audio's shared types: buffers, stream formats, SMPTE times, time stamps, channel layouts.
#pragma once

#include "corefoundation/CFBase.h"

// Lays out the plain C records and constants that a host and an audio unit pass to each other by
// pointer, so field order and width are the contract between them. A stream description says how
// sample bytes are arranged, a buffer list carries the bytes, a time stamp says when they fall,
// and a channel layout says what each channel is for. A buffer does not record its sample format,
// so both sides must settle on a stream description before they exchange buffers. Many fields mean
// something only once a flag, tag or count beside them has been checked.
CF_EXTERN_C_BEGIN

enum {
    // These share their numbers with the classic Mac OS codes unimpErr, paramErr and memFullErr,
    // so a caller can't tell from the number alone which family an error came from.
    kAudio_UnimplementedError = -4,
    kAudio_ParamError = -50,
    kAudio_MemFullError = -108,
};

// Buffers --------------------------------------------------------------------------------------

typedef struct AudioBuffer {
    // Channels interleaved within this one buffer, not in the whole stream: non-interleaved stereo
    // uses two buffers with 1 here, interleaved stereo one buffer with 2.
    UInt32 mNumberChannels;
    // Counted in bytes, not frames: 512 frames of one Float32 channel take 512 * 4 = 2048.
    UInt32 mDataByteSize;
    // Untyped and without ownership information; the agreed stream format decides how the bytes
    // are read.
    void* mData;
} AudioBuffer;

// A variable-length record: mBuffers has mNumberBuffers entries.
typedef struct AudioBufferList {
    // Size an allocation from this count, because sizeof covers one buffer only. On x86-64
    // mBuffers starts at offset 8 and each entry takes 16 bytes, so two buffers need 8 + 2 * 16 =
    // 40 bytes while sizeof gives 24. Copying the struct by value loses the entries after the
    // first.
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
} AudioBufferList;

// Both sample types are 32-bit floats, matching the canonical format flags below; changing one
// without the other would make those flags describe the wrong data.
typedef Float32 AudioUnitSampleType;
typedef Float32 AudioSampleType;

// Stream formats -------------------------------------------------------------------------------

typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;

// The four characters are packed with the first in the highest byte: 'l' is 6C, 'p' 70, 'c' 63,
// 'm' 6D. A number is portable where the value of a multi-character constant is left to the
// implementation.
enum { kAudioFormatLinearPCM = 0x6C70636D /* 'lpcm' */ };

// Flags for linear PCM combine by OR. With neither the float nor the signed bit set, samples are
// unsigned integers.
enum {
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    // Packed means the sample bits fill their container. For 24-bit samples held in 32-bit words
    // this bit is clear, and the aligned-high bit tells whether the samples sit at the upper or
    // lower end of the word.
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsAlignedHigh = 1u << 4,
    // Changes how the stream description is read: its per-frame and per-packet byte counts then
    // cover a single channel, and each channel has its own AudioBuffer.
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagIsNonMixable = 1u << 6,
    // Stands for "no flags set" where a plain 0 would be taken as "not specified", so test for it
    // before treating the word as ordinary bits.
    kAudioFormatFlagsAreAllClear = 0x80000000u,

    // The second family repeats the same bit values, so flags built with one set of names can be
    // tested with the other.
    kLinearPCMFormatFlagIsFloat = kAudioFormatFlagIsFloat,
    kLinearPCMFormatFlagIsBigEndian = kAudioFormatFlagIsBigEndian,
    kLinearPCMFormatFlagIsSignedInteger = kAudioFormatFlagIsSignedInteger,
    kLinearPCMFormatFlagIsPacked = kAudioFormatFlagIsPacked,
    kLinearPCMFormatFlagIsAlignedHigh = kAudioFormatFlagIsAlignedHigh,
    kLinearPCMFormatFlagIsNonInterleaved = kAudioFormatFlagIsNonInterleaved,
    kLinearPCMFormatFlagIsNonMixable = kAudioFormatFlagIsNonMixable,
    kLinearPCMFormatFlagsAreAllClear = kAudioFormatFlagsAreAllClear,

    // x86-64 is little-endian.
    kAudioFormatFlagsNativeEndian = 0,
    // Works out to 1 | 0 | 8 = 9. The endian term adds no bit and so can't be tested with a mask;
    // native order shows as the big-endian bit being clear.
    kAudioFormatFlagsNativeFloatPacked =
        kAudioFormatFlagIsFloat | kAudioFormatFlagsNativeEndian | kAudioFormatFlagIsPacked,
    kAudioFormatFlagsCanonical = kAudioFormatFlagsNativeFloatPacked,
    // 9 | 32 = 41: the same samples as the canonical format, but with one buffer per channel.
    kAudioFormatFlagsAudioUnitCanonical =
        kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved,
};

// The fields depend on each other and must be changed together. Packed interleaved stereo Float32
// has 32 bits per channel, 2 channels, 2 * 4 = 8 bytes per frame, 1 frame per packet and 8 bytes
// per packet; the non-interleaved form keeps 2 channels but has 4 bytes per frame and per packet.
typedef struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    // Linear PCM uses 1 here, which makes bytes per packet equal bytes per frame.
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
} AudioStreamBasicDescription;

// SMPTE times and time stamps ------------------------------------------------------------------

typedef UInt32 SMPTETimeType;
// These are identifiers, not rates: 25 frames per second is 1, and 23.98 is 11. They are not
// sorted by rate, so comparing two of them with < says nothing about speed. Drop types skip
// certain frame numbers to keep the count near clock time; no frames of material are lost.
enum {
    kSMPTETimeType24 = 0,
    kSMPTETimeType25 = 1,
    kSMPTETimeType30Drop = 2,
    kSMPTETimeType30 = 3,
    kSMPTETimeType2997 = 4,
    kSMPTETimeType2997Drop = 5,
    kSMPTETimeType60 = 6,
    kSMPTETimeType5994 = 7,
    kSMPTETimeType60Drop = 8,
    kSMPTETimeType5994Drop = 9,
    kSMPTETimeType50 = 10,
    kSMPTETimeType2398 = 11,
};

typedef UInt32 SMPTETimeFlags;
// Separate bits: a time can be valid while the transport stands still, so valid without running is
// a normal state.
enum {
    kSMPTETimeUnknown = 0,
    kSMPTETimeValid = 1u << 0,
    kSMPTETimeRunning = 1u << 1,
};

typedef struct SMPTETime {
    SInt16 mSubframes;
    // Subframes per frame, which gives mSubframes its scale: 40 with a divisor of 80 is half a
    // frame.
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    SMPTETimeType mType;
    SMPTETimeFlags mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
} SMPTETime;

typedef UInt32 AudioTimeStampFlags;
// One bit for each time field of AudioTimeStamp. A zeroed stamp claims nothing, so its sample time
// of 0 must not be taken for the start of the stream.
enum {
    kAudioTimeStampNothingValid = 0,
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
    kAudioTimeStampWordClockTimeValid = 1u << 3,
    kAudioTimeStampSMPTETimeValid = 1u << 4,
    // 1 | 2 = 3. Check it with (flags & 3) == 3, since a nonzero result alone may mean that just
    // one of the two is valid.
    kAudioTimeStampSampleHostTimeValid = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid,
};

// Readers must check mFlags before using a field, and writers must set the matching bit for each
// field they fill in. Sample time is a Float64, so it can hold fractional positions.
typedef struct AudioTimeStamp {
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    AudioTimeStampFlags mFlags;
    UInt32 mReserved;
} AudioTimeStamp;

// Channel layouts ------------------------------------------------------------------------------

typedef UInt32 AudioChannelLabel;
// Labels are plain numbers, not bits, and can't be ORed together. Unknown is all ones and Unused
// is 0, so a zeroed description reads as an unused channel, not an unknown one.
enum {
    kAudioChannelLabel_Unknown = 0xFFFFFFFFu,
    kAudioChannelLabel_Unused = 0,
    // Tells the reader to take the position from mCoordinates instead of from a named speaker.
    kAudioChannelLabel_UseCoordinates = 100,
    kAudioChannelLabel_Left = 1,
    kAudioChannelLabel_Right = 2,
    kAudioChannelLabel_Center = 3,
    kAudioChannelLabel_LFEScreen = 4,
    kAudioChannelLabel_LeftSurround = 5,
    kAudioChannelLabel_RightSurround = 6,
    kAudioChannelLabel_LeftCenter = 7,
    kAudioChannelLabel_RightCenter = 8,
    kAudioChannelLabel_CenterSurround = 9,
    kAudioChannelLabel_LeftSurroundDirect = 10,
    kAudioChannelLabel_RightSurroundDirect = 11,
    kAudioChannelLabel_TopCenterSurround = 12,
    kAudioChannelLabel_VerticalHeightLeft = 13,
    kAudioChannelLabel_VerticalHeightCenter = 14,
    kAudioChannelLabel_VerticalHeightRight = 15,
    kAudioChannelLabel_TopBackLeft = 16,
    kAudioChannelLabel_TopBackCenter = 17,
    kAudioChannelLabel_TopBackRight = 18,
    kAudioChannelLabel_RearSurroundLeft = 33,
    kAudioChannelLabel_RearSurroundRight = 34,
    kAudioChannelLabel_LeftWide = 35,
    kAudioChannelLabel_RightWide = 36,
    kAudioChannelLabel_LFE2 = 37,
    kAudioChannelLabel_Mono = 42,
    kAudioChannelLabel_Ambisonic_W = 200,
    kAudioChannelLabel_Ambisonic_X = 201,
    kAudioChannelLabel_Ambisonic_Y = 202,
    kAudioChannelLabel_Ambisonic_Z = 203,
    kAudioChannelLabel_Discrete = 400,
};

typedef UInt32 AudioChannelBitmap;
// For labels 1 to 18 the bit is 1 << (label - 1): LFEScreen is label 4 and bit 1 << 3. Labels from
// 33 up have no bit here and need channel descriptions. Left, right, center, LFE and both
// surrounds together give 0x3F.
enum {
    kAudioChannelBit_Left = 1u << 0,
    kAudioChannelBit_Right = 1u << 1,
    kAudioChannelBit_Center = 1u << 2,
    kAudioChannelBit_LFEScreen = 1u << 3,
    kAudioChannelBit_LeftSurround = 1u << 4,
    kAudioChannelBit_RightSurround = 1u << 5,
    kAudioChannelBit_LeftCenter = 1u << 6,
    kAudioChannelBit_RightCenter = 1u << 7,
    kAudioChannelBit_CenterSurround = 1u << 8,
    kAudioChannelBit_LeftSurroundDirect = 1u << 9,
    kAudioChannelBit_RightSurroundDirect = 1u << 10,
    kAudioChannelBit_TopCenterSurround = 1u << 11,
    kAudioChannelBit_VerticalHeightLeft = 1u << 12,
    kAudioChannelBit_VerticalHeightCenter = 1u << 13,
    kAudioChannelBit_VerticalHeightRight = 1u << 14,
    kAudioChannelBit_TopBackLeft = 1u << 15,
    kAudioChannelBit_TopBackCenter = 1u << 16,
    kAudioChannelBit_TopBackRight = 1u << 17,
};

typedef UInt32 AudioChannelFlags;
// Rectangular and spherical are alternatives that decide what the three coordinates mean; the
// meters bit adds the unit and may go with either.
enum {
    kAudioChannelFlags_AllOff = 0,
    kAudioChannelFlags_RectangularCoordinates = 1u << 0,
    kAudioChannelFlags_SphericalCoordinates = 1u << 1,
    kAudioChannelFlags_Meters = 1u << 2,
};

typedef struct AudioChannelDescription {
    AudioChannelLabel mChannelLabel;
    AudioChannelFlags mChannelFlags;
    Float32 mCoordinates[3];
} AudioChannelDescription;

typedef UInt32 AudioChannelLayoutTag;

// A variable-length record: mChannelDescriptions has mNumberChannelDescriptions entries.
typedef struct AudioChannelLayout {
    // Read this first: it decides whether the bitmap, the descriptions or the tag itself defines
    // the layout.
    AudioChannelLayoutTag mChannelLayoutTag;
    AudioChannelBitmap mChannelBitmap;
    // May be 0 when the tag or bitmap is enough. Each description takes 20 bytes after a 12-byte
    // header, so six need 12 + 6 * 20 = 132 bytes.
    UInt32 mNumberChannelDescriptions;
    AudioChannelDescription mChannelDescriptions[1];
} AudioChannelLayout;

// A tag is (index << 16) | channel count.
#define AudioChannelLayoutTag_GetNumberOfChannels(layoutTag) ((UInt32)((layoutTag)&0x0000FFFF))

// Stereo is (101 << 16) | 2 = 0x650002, and masking off the upper half returns 2. The first two
// tags have a zero low half, so their channel count has to come from the descriptions or from the
// set bits of the bitmap.
enum {
    kAudioChannelLayoutTag_UseChannelDescriptions = (0u << 16) | 0,
    kAudioChannelLayoutTag_UseChannelBitmap = (1u << 16) | 0,

    kAudioChannelLayoutTag_Mono = (100u << 16) | 1,
    kAudioChannelLayoutTag_Stereo = (101u << 16) | 2,
    kAudioChannelLayoutTag_StereoHeadphones = (102u << 16) | 2,
    kAudioChannelLayoutTag_MatrixStereo = (103u << 16) | 2,
    kAudioChannelLayoutTag_MidSide = (104u << 16) | 2,
    kAudioChannelLayoutTag_XY = (105u << 16) | 2,
    kAudioChannelLayoutTag_Binaural = (106u << 16) | 2,
    kAudioChannelLayoutTag_Ambisonic_B_Format = (107u << 16) | 4,
    kAudioChannelLayoutTag_Quadraphonic = (108u << 16) | 4,
    kAudioChannelLayoutTag_Pentagonal = (109u << 16) | 5,
    kAudioChannelLayoutTag_Hexagonal = (110u << 16) | 6,
    kAudioChannelLayoutTag_Octagonal = (111u << 16) | 8,
    kAudioChannelLayoutTag_Cube = (112u << 16) | 8,

    // Names that refer to another tag have the same value, so a switch can't list both as cases,
    // and a stored tag can't tell which name was used.
    kAudioChannelLayoutTag_MPEG_1_0 = kAudioChannelLayoutTag_Mono,
    kAudioChannelLayoutTag_MPEG_2_0 = kAudioChannelLayoutTag_Stereo,
    // The A to D variants have equal channel counts but different indices, because they differ in
    // channel order. Matching on the count alone could send audio to the wrong speakers.
    kAudioChannelLayoutTag_MPEG_3_0_A = (113u << 16) | 3,
    kAudioChannelLayoutTag_MPEG_3_0_B = (114u << 16) | 3,
    kAudioChannelLayoutTag_MPEG_4_0_A = (115u << 16) | 4,
    kAudioChannelLayoutTag_MPEG_4_0_B = (116u << 16) | 4,
    kAudioChannelLayoutTag_MPEG_5_0_A = (117u << 16) | 5,
    kAudioChannelLayoutTag_MPEG_5_0_B = (118u << 16) | 5,
    kAudioChannelLayoutTag_MPEG_5_0_C = (119u << 16) | 5,
    kAudioChannelLayoutTag_MPEG_5_0_D = (120u << 16) | 5,
    kAudioChannelLayoutTag_MPEG_5_1_A = (121u << 16) | 6,
    kAudioChannelLayoutTag_MPEG_5_1_B = (122u << 16) | 6,
    kAudioChannelLayoutTag_MPEG_5_1_C = (123u << 16) | 6,
    kAudioChannelLayoutTag_MPEG_5_1_D = (124u << 16) | 6,
    kAudioChannelLayoutTag_MPEG_6_1_A = (125u << 16) | 7,
    kAudioChannelLayoutTag_MPEG_7_1_A = (126u << 16) | 8,
    kAudioChannelLayoutTag_MPEG_7_1_B = (127u << 16) | 8,
    kAudioChannelLayoutTag_MPEG_7_1_C = (128u << 16) | 8,
    kAudioChannelLayoutTag_Emagic_Default_7_1 = (129u << 16) | 8,
    kAudioChannelLayoutTag_SMPTE_DTV = (130u << 16) | 8,

    kAudioChannelLayoutTag_ITU_1_0 = kAudioChannelLayoutTag_Mono,
    kAudioChannelLayoutTag_ITU_2_0 = kAudioChannelLayoutTag_Stereo,
    kAudioChannelLayoutTag_ITU_2_1 = (131u << 16) | 3,
    kAudioChannelLayoutTag_ITU_2_2 = (132u << 16) | 4,
    kAudioChannelLayoutTag_ITU_3_0 = kAudioChannelLayoutTag_MPEG_3_0_A,
    kAudioChannelLayoutTag_ITU_3_1 = kAudioChannelLayoutTag_MPEG_4_0_A,
    kAudioChannelLayoutTag_ITU_3_2 = kAudioChannelLayoutTag_MPEG_5_0_A,
    kAudioChannelLayoutTag_ITU_3_2_1 = kAudioChannelLayoutTag_MPEG_5_1_A,
    kAudioChannelLayoutTag_ITU_3_4_1 = kAudioChannelLayoutTag_MPEG_7_1_C,

    kAudioChannelLayoutTag_DVD_0 = kAudioChannelLayoutTag_Mono,
    kAudioChannelLayoutTag_DVD_1 = kAudioChannelLayoutTag_Stereo,
    kAudioChannelLayoutTag_DVD_2 = kAudioChannelLayoutTag_ITU_2_1,
    kAudioChannelLayoutTag_DVD_3 = kAudioChannelLayoutTag_ITU_2_2,
    kAudioChannelLayoutTag_DVD_4 = (133u << 16) | 3,
    kAudioChannelLayoutTag_DVD_5 = (134u << 16) | 4,
    kAudioChannelLayoutTag_DVD_6 = (135u << 16) | 5,
    kAudioChannelLayoutTag_DVD_7 = kAudioChannelLayoutTag_MPEG_3_0_A,
    kAudioChannelLayoutTag_DVD_8 = kAudioChannelLayoutTag_MPEG_4_0_A,
    kAudioChannelLayoutTag_DVD_9 = kAudioChannelLayoutTag_MPEG_5_0_A,
    kAudioChannelLayoutTag_DVD_10 = (136u << 16) | 4,
    kAudioChannelLayoutTag_DVD_11 = (137u << 16) | 5,
    kAudioChannelLayoutTag_DVD_12 = kAudioChannelLayoutTag_MPEG_5_1_A,
    // Aliases may chain: DVD_13 is DVD_8, which is MPEG_4_0_A, so changing one tag's value changes
    // the names built on it.
    kAudioChannelLayoutTag_DVD_13 = kAudioChannelLayoutTag_DVD_8,
    kAudioChannelLayoutTag_DVD_14 = kAudioChannelLayoutTag_DVD_9,
    kAudioChannelLayoutTag_DVD_15 = kAudioChannelLayoutTag_DVD_10,
    kAudioChannelLayoutTag_DVD_16 = kAudioChannelLayoutTag_DVD_11,
    kAudioChannelLayoutTag_DVD_17 = kAudioChannelLayoutTag_DVD_12,
    kAudioChannelLayoutTag_DVD_18 = (138u << 16) | 5,
    kAudioChannelLayoutTag_DVD_19 = kAudioChannelLayoutTag_MPEG_5_0_B,
    kAudioChannelLayoutTag_DVD_20 = kAudioChannelLayoutTag_MPEG_5_1_B,

    kAudioChannelLayoutTag_AudioUnit_4 = kAudioChannelLayoutTag_Quadraphonic,
    kAudioChannelLayoutTag_AudioUnit_5 = kAudioChannelLayoutTag_Pentagonal,
    kAudioChannelLayoutTag_AudioUnit_6 = kAudioChannelLayoutTag_Hexagonal,
    kAudioChannelLayoutTag_AudioUnit_8 = kAudioChannelLayoutTag_Octagonal,
    kAudioChannelLayoutTag_AudioUnit_5_0 = kAudioChannelLayoutTag_MPEG_5_0_B,
    kAudioChannelLayoutTag_AudioUnit_6_0 = (139u << 16) | 6,
    kAudioChannelLayoutTag_AudioUnit_7_0 = (140u << 16) | 7,
    // Indices from 100 to 154 are all taken, though not in order of appearance; a new tag must not
    // reuse one.
    kAudioChannelLayoutTag_AudioUnit_7_0_Front = (148u << 16) | 7,
    kAudioChannelLayoutTag_AudioUnit_5_1 = kAudioChannelLayoutTag_MPEG_5_1_A,
    kAudioChannelLayoutTag_AudioUnit_6_1 = kAudioChannelLayoutTag_MPEG_6_1_A,
    kAudioChannelLayoutTag_AudioUnit_7_1 = kAudioChannelLayoutTag_MPEG_7_1_C,
    kAudioChannelLayoutTag_AudioUnit_7_1_Front = kAudioChannelLayoutTag_MPEG_7_1_A,

    kAudioChannelLayoutTag_AAC_3_0 = kAudioChannelLayoutTag_MPEG_3_0_B,
    kAudioChannelLayoutTag_AAC_Quadraphonic = kAudioChannelLayoutTag_Quadraphonic,
    kAudioChannelLayoutTag_AAC_4_0 = kAudioChannelLayoutTag_MPEG_4_0_B,
    kAudioChannelLayoutTag_AAC_5_0 = kAudioChannelLayoutTag_MPEG_5_0_D,
    kAudioChannelLayoutTag_AAC_5_1 = kAudioChannelLayoutTag_MPEG_5_1_D,
    kAudioChannelLayoutTag_AAC_6_0 = (141u << 16) | 6,
    kAudioChannelLayoutTag_AAC_6_1 = (142u << 16) | 7,
    kAudioChannelLayoutTag_AAC_7_0 = (143u << 16) | 7,
    kAudioChannelLayoutTag_AAC_7_1 = kAudioChannelLayoutTag_MPEG_7_1_B,
    kAudioChannelLayoutTag_AAC_Octagonal = (144u << 16) | 8,

    // The count can't be worked out from the name: this one carries 16 channels and the next 21,
    // so take it from the low half.
    kAudioChannelLayoutTag_TMH_10_2_std = (145u << 16) | 16,
    kAudioChannelLayoutTag_TMH_10_2_full = (146u << 16) | 21,

    kAudioChannelLayoutTag_AC3_1_0_1 = (149u << 16) | 2,
    kAudioChannelLayoutTag_AC3_3_0 = (150u << 16) | 3,
    kAudioChannelLayoutTag_AC3_3_1 = (151u << 16) | 4,
    kAudioChannelLayoutTag_AC3_3_0_1 = (152u << 16) | 4,
    kAudioChannelLayoutTag_AC3_2_1_1 = (153u << 16) | 4,
    kAudioChannelLayoutTag_AC3_3_1_1 = (154u << 16) | 5,

    // The low half is left empty for the caller to OR in a count: (147 << 16) | 6 describes six
    // discrete channels. The unknown tag has the same empty low half. Compare the upper half to
    // recognise either one once a count is in place.
    kAudioChannelLayoutTag_DiscreteInOrder = (147u << 16) | 0,
    kAudioChannelLayoutTag_Unknown = 0xFFFF0000u,
};

CF_EXTERN_C_END
