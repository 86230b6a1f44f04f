// Basic types, results, constants and records of the AAX plug-in interface, as our stand-in
// layer knows them. Values are those the AAX plug-in format publishes, where this project uses them.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t AAX_Result;
typedef uint32_t AAX_CTypeID;  // a four-character code, first character most significant
typedef int32_t AAX_CFieldIndex;
typedef const char* AAX_CParamID;
typedef int32_t AAX_CPropertyValue;
typedef uint8_t AAX_CBoolean;
typedef float AAX_CSampleRate;
typedef uint32_t AAX_CTimestamp;
typedef int64_t AAX_CTimeOfDay;
typedef uint32_t AAX_CSelector;
// The stand-in identifies the data-model and GUI factory procedures by small integers.
typedef int32_t AAX_CProcPtrID;

// Results.
enum AAX_EError : int32_t {
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_INVALID_STRING_CONVERSION = -20002,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    AAX_ERROR_UNIMPLEMENTED = -20009,
    AAX_ERROR_INVALID_PARAMETER_INDEX = -20010,
    AAX_ERROR_NOT_INITIALIZED = -20011,
    AAX_ERROR_INVALID_FIELD_INDEX = -20025,
    AAX_ERROR_MALFORMED_CHUNK = -20026,
};

// Stem formats: the format index in the upper 16 bits, the channel count in the lower 16.
#define AAX_STEM_FORMAT(index, channels) \
    (static_cast<uint32_t>(static_cast<uint16_t>(index)) << 16 | static_cast<uint32_t>(channels))
#define AAX_STEM_FORMAT_CHANNEL_COUNT(format) static_cast<uint16_t>(static_cast<uint32_t>(format) & 0xFFFF)
#define AAX_STEM_FORMAT_INDEX(format) static_cast<int16_t>(static_cast<uint32_t>(format) >> 16)

enum AAX_EStemFormat : int32_t {
    AAX_eStemFormat_Mono = AAX_STEM_FORMAT(0, 1),
    AAX_eStemFormat_Stereo = AAX_STEM_FORMAT(1, 2),
    AAX_eStemFormat_LCR = AAX_STEM_FORMAT(2, 3),
    AAX_eStemFormat_LCRS = AAX_STEM_FORMAT(3, 4),
    AAX_eStemFormat_Quad = AAX_STEM_FORMAT(4, 4),
    AAX_eStemFormat_5_0 = AAX_STEM_FORMAT(5, 5),
    AAX_eStemFormat_5_1 = AAX_STEM_FORMAT(6, 6),
    AAX_eStemFormat_6_0 = AAX_STEM_FORMAT(7, 6),
    AAX_eStemFormat_6_1 = AAX_STEM_FORMAT(8, 7),
    AAX_eStemFormat_7_0_SDDS = AAX_STEM_FORMAT(9, 7),
    AAX_eStemFormat_7_1_SDDS = AAX_STEM_FORMAT(10, 8),
    AAX_eStemFormat_7_0_DTS = AAX_STEM_FORMAT(11, 7),
    AAX_eStemFormat_7_1_DTS = AAX_STEM_FORMAT(12, 8),
    AAX_eStemFormat_None = static_cast<int32_t>(AAX_STEM_FORMAT(-100, 0)),
};
static_assert(static_cast<uint32_t>(AAX_eStemFormat_None) == 0xFF9C0000u);

// Component and effect properties.
enum AAX_EProperty : int32_t {
    AAX_eProperty_NoID = 0,
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_PlugInID_RTAS = 18,               // the single legacy identifier of a component
    AAX_eProperty_Related_Native_Plugin_List = 21,  // legacy identifier triads a component replaces
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_LatencyContribution = 56,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_SupportsSideChainInput = 116,
};

enum AAX_EPlugInCategory : uint32_t {
    AAX_ePlugInCategory_None = 0,
    AAX_ePlugInCategory_EQ = 0x1,
    AAX_ePlugInCategory_Dynamics = 0x2,
    AAX_ePlugInCategory_PitchShift = 0x4,
    AAX_ePlugInCategory_Reverb = 0x8,
    AAX_ePlugInCategory_Delay = 0x10,
    AAX_ePlugInCategory_Modulation = 0x20,
    AAX_ePlugInCategory_Harmonic = 0x40,
    AAX_ePlugInCategory_NoiseReduction = 0x80,
    AAX_ePlugInCategory_Dither = 0x100,
    AAX_ePlugInCategory_SoundField = 0x200,
    AAX_ePlugInCategory_Effect = 0x2000,
};

// How the host delivers packets to a data-in port. The master bypass and the parameter ports are
// unbuffered (the published value 1): the algorithm sees the latest value, not a timed queue.
enum AAX_EDataInPortType : uint32_t {
    AAX_eDataInPortType_Buffered = 0,
    AAX_eDataInPortType_Unbuffered = 1,
    AAX_eDataInPortType_Incremental = 2,
};

enum AAX_EPrivateDataOptions : uint32_t {
    AAX_ePrivateDataOptions_DefaultOptions = 0,
    AAX_ePrivateDataOptions_KeepOnReset = 1,
    AAX_ePrivateDataOptions_External = 2,
};

enum AAX_EMIDINodeType : int32_t {
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
    AAX_eMIDINodeType_Global = 2,
    AAX_eMIDINodeType_Transport = 3,
};

enum AAX_EParameterType : int32_t {
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};

// Why the host updates a parameter's value.
enum AAX_EUpdateSource : int32_t {
    AAX_eUpdateSource_Unspecified = 0,
    AAX_eUpdateSource_Parameter = 1,
    AAX_eUpdateSource_Chunk = 2,
};

enum AAX_EViewContainer_Type : int32_t {
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3,
};

// Notifications the host sends to the data model.
enum AAX_ENotificationEvent : uint32_t {
    AAX_eNotificationEvent_EnteringOfflineMode = 0x41586F66,  // 'AXof'
    AAX_eNotificationEvent_ExitingOfflineMode = 0x41586F78,   // 'AXox'
};

// Procedure identifiers of AAX_IEffectDescriptor::AddProcPtr.
enum : AAX_CProcPtrID {
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1,
};

// Identifier of the data model's master bypass parameter unless a plug-in names another.
inline constexpr char cDefaultMasterBypassID[] = "MasterBypassID";

// Four bytes that carry a plug-in's identity in property 21 and in chunks.
struct AAX_SPlugInIdentifierTriad {
    AAX_CTypeID mManufacturerID;
    AAX_CTypeID mProductID;
    AAX_CTypeID mPlugInID;
};

// A state chunk as the host passes it: the header, then fSize bytes of data. Before GetChunk the
// host sets fSize to the room it allocated for the data (the size GetChunkSize reported);
// GetChunk sets it to the number of bytes written.
struct AAX_SPlugInChunkHeader {
    int32_t fSize;
    int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    unsigned char fName[32];
};
// The same fields (kept apart from the header so the record stays standard-layout), then data.
struct AAX_SPlugInChunk {
    int32_t fSize;
    int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    unsigned char fName[32];
    char fData[1];
};
static_assert(sizeof(AAX_SPlugInChunkHeader) == 56 && offsetof(AAX_SPlugInChunk, fData) == 56);

struct AAX_Point {
    AAX_Point() = default;
    AAX_Point(float v, float h) : vert(v), horz(h) {}
    float vert = 0.0f;
    float horz = 0.0f;
};

struct AAX_Rect {
    float top = 0.0f;
    float left = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The algorithm's entry: one call for a range of instance contexts (one per plug-in instance).
typedef void (*AAX_CProcessProc)(void* const inInstancesBegin[], const void* inInstancesEnd);
typedef int32_t (*AAX_CInstanceInitProc)(const void* inInstanceContextPtr, int32_t inAction);
typedef int32_t (*AAX_CBackgroundProc)();
