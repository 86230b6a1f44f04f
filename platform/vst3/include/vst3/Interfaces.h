// Records, constants and interfaces of the VST3 audio-plug-in binary interface.
#pragma once

#include "vst3/Unknown.h"

// Out-parameters that the published interface passes by reference are pointers here: the
// calling convention is the same, and a host's null stays checkable.
namespace Steinberg {
namespace Vst {

using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using CtrlNumber = int16;
using UnitID = int32;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;

// All 32 bits set, so this value cannot serve as the id of a real parameter.
constexpr ParamID kNoParamId = 0xFFFFFFFF;
constexpr UnitID kRootUnitId = 0;

// These enums are unscoped, so their names share the Vst namespace and must not collide; that is
// why kOfflineProcessing and kOffline differ although both are 2. Record fields and method
// arguments use plain int32 aliases, to which the enumerators convert implicitly. kNumMediaTypes
// is a count, not a media type.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1, kNumMediaTypes = 2 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// The chosen value decides which member of the AudioBusBuffers union is valid: kSample32 means
// channelBuffers32, kSample64 means channelBuffers64.
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ComponentFlags : uint32 { kDistributable = 1, kSimpleModeSupported = 2 };

// Single bits that may be combined for IComponentHandler::restartComponent. Changed values and
// changed latency together are 4 | 8 = 12, so test with & and not with ==.
enum RestartFlags : int32 {
    kReloadComponent = 1,
    kIoChanged = 2,
    kParamValuesChanged = 4,
    kLatencyChanged = 8,
    kParamTitlesChanged = 0x10,
    kMidiCCAssignmentChanged = 0x20,
};

// Continues the MIDI controller numbers 0 to 127, so aftertouch and pitch bend can pass through
// the same CtrlNumber argument. kCountCtrlNumber is the exclusive upper bound: a loop over all
// assignable numbers runs from 0 to 129.
enum ControllerNumbers : int32 { kAfterTouch = 128, kPitchBend = 129, kCountCtrlNumber = 130 };

constexpr uint32 kNoTail = 0;
constexpr const char* kVstAudioEffectClass = "Audio Module Class";
constexpr const char* kEditorViewType = "editor";

namespace SpeakerArr {
// An arrangement is a bit mask with one bit per speaker, so the channel count is the number of set
// bits: kStereo 0x3 has two, kMono has one, kEmpty none.
constexpr SpeakerArrangement kEmpty = 0;
constexpr SpeakerArrangement kMono = 0x80000;
constexpr SpeakerArrangement kStereo = 0x3;
}  // namespace SpeakerArr

// Same bit as SpeakerArr::kMono, since a mono arrangement is just this one speaker.
constexpr Speaker kSpeakerM = 0x80000;

// ---- records ---------------------------------------------------------------------------

struct BusInfo {
    // kDefaultActive only marks the bus as one the host should switch on by default; the actual
    // switching goes through IComponent::activateBus.
    enum BusFlags : uint32 { kDefaultActive = 1, kIsControlVoltage = 2 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    // Stored inline as 256 bytes, not as a pointer, which is why busType starts at 12 + 256 = 268.
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

struct ParameterInfo {
    // Bits to be combined in flags. kIsBypass is bit 16, so the set does not fit in a 16-bit
    // field.
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1,
        kIsReadOnly = 2,
        kIsWrapAround = 4,
        kIsList = 8,
        kIsHidden = 0x10,
        kIsProgramChange = 0x8000,
        kIsBypass = 0x10000,
    };
    // The stable key for a parameter. getParameterInfo is asked by index, while the value methods
    // of IEditController take this id, so the two must not be interchanged.
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Number of steps, not of states: 0 means continuous, 1 a switch, and 3 gives four states at
    // the normalized values 0, 1/3, 2/3 and 1.
    int32 stepCount;
    // Lies in the normalized range 0 to 1, not in the unit shown to the user.
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    // An upper limit for ProcessData::numSamples. Blocks may be shorter, so buffers are sized from
    // this while loops run over numSamples.
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    // One bit per channel, channel 0 in the lowest bit. For a stereo bus 0x3 says both channels
    // are silent and 0x2 only the second.
    uint64 silenceFlags;
    // Both members share one address and nothing here records which is in use; symbolicSampleSize
    // in ProcessData tells. Reading the wrong one would take floats for doubles or the reverse.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

// Fractional rates combine the whole number with flags: 30 with kPullDownRate is 30 * 1000 / 1001,
// about 29.97 frames per second, and adding kDropRate (flags 3) marks drop-frame counting.
struct FrameRate {
    enum FrameRateFlags : uint32 { kPullDownRate = 1, kDropRate = 2 };
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext {
    // Two kinds of bits share state. The first three describe the transport, while those named
    // Valid say which fields below the host filled in. kCycleActive says looping is on, yet
    // cycleStartMusic and cycleEndMusic may be read only if kCycleValid is set too.
    enum StatesAndFlags : uint32 {
        kPlaying = 2,
        kCycleActive = 4,
        kRecording = 8,
        kSystemTimeValid = 0x100,
        kProjectTimeMusicValid = 0x200,
        kTempoValid = 0x400,
        kBarPositionValid = 0x800,
        kCycleValid = 0x1000,
        kTimeSigValid = 0x2000,
        kSmpteValid = 0x4000,
        kClockValid = 0x8000,
        kContTimeValid = 0x20000,
        kChordValid = 0x40000,
    };
    uint32 state;
    double sampleRate;
    // Neither this nor sampleRate has a validity bit, unlike tempo, which needs kTempoValid, or
    // projectTimeMusic, which needs kProjectTimeMusicValid.
    TSamples projectTimeSamples;
    int64 systemTime;
    // Has its own bit, kContTimeValid. It keeps running when the project position jumps back in a
    // loop, so the two times can drift apart.
    TSamples continousTimeSamples;
    // Musical positions count quarter notes whatever the time signature. At tempo 120 one quarter
    // lasts half a second, or 24000 samples at 48000 Hz.
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// The field order differs from NoteOffEvent: tuning comes before velocity here and after noteId
// there. Positional initializers therefore cannot be carried from one record to the other.
struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    // Lets a note-off or pressure event address this very note when several share a pitch. A value
    // of -1 means no id, and matching then falls back on channel and pitch.
    int32 noteId;
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent {
    enum DataTypes : uint32 { kMidiSysEx = 0 };
    uint32 size;
    uint32 type;
    // Points at memory outside the event. Copying an Event copies only this address, so a receiver
    // that keeps the data beyond the call must copy size bytes itself.
    const uint8* bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct Event {
    enum EventFlags : uint16 { kIsLive = 1 };
    // The tag for the union below. It has to be checked before any member is read, and types with
    // no member of their own here can only be reached through unionBytes.
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };
    int32 busIndex;
    // Counted in samples from the start of the current block, so the valid range depends on that
    // block's numSamples.
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        uint8 unionBytes[24];  // the largest member, the note-expression text event
    };
};

class IParameterChanges;
class IEventList;

// Everything for one process call. inputs and outputs point to arrays of numInputs and numOutputs
// buses, each with its own channel count. The host may send a block with numSamples 0 to deliver
// parameter changes alone, and then no audio buffer should be touched.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    // The change lists, event lists and processContext are optional, so each pointer needs a null
    // test before use.
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// Holds edges, not a size: width is right - left and height is bottom - top.
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

// ---- interfaces ------------------------------------------------------------------------

class IComponent : public IPluginBase {
public:
    // In every interface here the order of the virtual methods is the binary contract, because
    // callers reach them by table slot. Inserting, removing or reordering one, or adding a virtual
    // destructor, would shift the later slots and send host calls to the wrong method.
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    // Buses are counted separately for each pair of media type and direction, and the index given
    // to getBusInfo and activateBus runs within that pair.
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    // Brackets the time in which processing may run. Setup such as
    // IAudioProcessor::setupProcessing belongs before activation, so allocation can happen there
    // instead of in process.
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

class IAudioProcessor : public FUnknown {
public:
    // The two arrays hold numIns and numOuts masks, one per bus. This is a proposal the plug-in
    // may refuse; the host then asks getBusArrangement for what is really in force.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup* setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    // Runs on the audio thread, so implementations must not block or allocate here. The sample
    // size must be one that canProcessSampleSize accepted.
    virtual tresult process(ProcessData* data) = 0;
    // kNoTail (0) says that output ends with the input; a larger number is how many samples still
    // ring out after it.
    virtual uint32 getTailSamples() = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

class IComponentHandler : public FUnknown {
public:
    // A user gesture is beginEdit, any number of performEdit calls, then endEdit, all with the
    // same id. Without the outer pair the host cannot tell where a recorded automation move starts
    // and stops.
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

// Declared ahead because view and frame refer to each other: IPlugView::setFrame takes the frame
// and IPlugFrame::resizeView takes the view.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // The meaning of parent depends on type, which names the platform's window kind. The host asks
    // isPlatformTypeSupported first, and removed ends what attached began.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    // Works in both directions: the view may alter the proposed rectangle to one it accepts.
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

class IPlugFrame : public FUnknown {
public:
    // The path for a size change that starts in the plug-in: the view asks here, and the host
    // answers by calling the view's onSize with the size it granted.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

class IEditController : public IPluginBase {
public:
    // Receives the stream written by IComponent::getState, so the controller can match its
    // parameters to the processor. The controller's own data goes through setState and getState
    // below.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo* info) = 0;
    // No length is passed: string must have room for a String128, and the implementation must stay
    // within 128 characters including the terminator.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) = 0;
    // Converts to the displayed scale without changing state; plainParamToNormalized is the
    // inverse. For a linear range of 20 to 120, normalized 0.5 is plain 70.
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

class IMidiMapping : public FUnknown {
public:
    // The controller number may be above 127, see ControllerNumbers. Success means id was filled;
    // any other result means this controller has no parameter.
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                CtrlNumber midiControllerNumber, ParamID* id) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
};

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(TChar* name) = 0;  // String128
    // Takes two ids: cid selects the class to make, iid the interface through which obj is
    // returned. The caller owns the reference it receives and must release it.
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

// The changes of one parameter within one block, as points ordered by sampleOffset. The last point
// gives the value that holds when the block ends.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32* sampleOffset, ParamValue* value) = 0;
    // index is an output: it reports where the point was placed, not where to place it.
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32* index) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown {
public:
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // Gives the queue for this id, with its position in index. Points are then added to that
    // queue, not to this list.
    virtual IParamValueQueue* addParameterData(const ParamID* id, int32* index) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

class IEventList : public FUnknown {
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event* e) = 0;
    virtual tresult addEvent(Event* e) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

}  // namespace Vst

namespace Linux {

using TimerInterval = uint64;
using FileDescriptor = int;

// These handlers are implemented by the plug-in and called by the host's loop, as Linux offers no
// single event loop that host and plug-in could both assume.
class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    // Identified by the handler alone, without the descriptor. A handler must be unregistered
    // before it goes away, or the loop would call into a dead object.
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
    static constexpr TUID iid = VEXO_VST3_IID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

}  // namespace Linux

// ---- layout checks ---------------------------------------------------------------------

namespace Vst {

// The records cross a binary boundary, so a changed field, type or packing must stop the build
// instead of shifting data at run time. ParameterInfo shows the sums: 4 + 3 * 256 = 772 for
// stepCount, then 776 for the double, already a multiple of 8.
static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
static_assert(offsetof(BusInfo, direction) == 4 && offsetof(BusInfo, channelCount) == 8);
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268);
static_assert(offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12 && offsetof(RoutingInfo, channel) == 8);
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8);
static_assert(offsetof(ProcessSetup, symbolicSampleSize) == 4);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8 && offsetof(ProcessSetup, sampleRate) == 16);
// Four bytes of padding follow numChannels, since silenceFlags needs an 8-byte boundary. The size
// 24 also presumes 8-byte pointers, so a 32-bit build fails here.
static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(offsetof(AudioBusBuffers, channelBuffers64) == 16);
static_assert(sizeof(ProcessData) == 80 && alignof(ProcessData) == 8);
static_assert(offsetof(ProcessData, symbolicSampleSize) == 4 && offsetof(ProcessData, numSamples) == 8);
static_assert(offsetof(ProcessData, numInputs) == 12 && offsetof(ProcessData, numOutputs) == 16);
// Five int32 fields end at 20, and the first pointer moves up to 24. The seven pointers then fill
// 24 to 80.
static_assert(offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32);
static_assert(offsetof(ProcessData, inputParameterChanges) == 40);
static_assert(offsetof(ProcessData, outputParameterChanges) == 48);
static_assert(offsetof(ProcessData, inputEvents) == 56 && offsetof(ProcessData, outputEvents) == 64);
static_assert(offsetof(ProcessData, processContext) == 72);
static_assert(sizeof(Chord) == 4 && alignof(Chord) == 2 && offsetof(Chord, chordMask) == 2);
static_assert(sizeof(FrameRate) == 8 && offsetof(FrameRate, flags) == 4);
// The last field ends at 104 + 4 = 108 and the record is padded to 112, a multiple of its
// alignment of 8.
static_assert(sizeof(ProcessContext) == 112 && alignof(ProcessContext) == 8);
static_assert(offsetof(ProcessContext, sampleRate) == 8);
static_assert(offsetof(ProcessContext, projectTimeSamples) == 16);
static_assert(offsetof(ProcessContext, systemTime) == 24);
static_assert(offsetof(ProcessContext, continousTimeSamples) == 32);
static_assert(offsetof(ProcessContext, projectTimeMusic) == 40);
static_assert(offsetof(ProcessContext, barPositionMusic) == 48);
static_assert(offsetof(ProcessContext, cycleStartMusic) == 56);
static_assert(offsetof(ProcessContext, cycleEndMusic) == 64);
static_assert(offsetof(ProcessContext, tempo) == 72);
static_assert(offsetof(ProcessContext, timeSigNumerator) == 80);
static_assert(offsetof(ProcessContext, timeSigDenominator) == 84);
static_assert(offsetof(ProcessContext, chord) == 88);
static_assert(offsetof(ProcessContext, smpteOffsetSubframes) == 92);
static_assert(offsetof(ProcessContext, frameRate) == 96);
static_assert(offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(NoteOnEvent) == 20 && offsetof(NoteOnEvent, pitch) == 2);
static_assert(offsetof(NoteOnEvent, tuning) == 4 && offsetof(NoteOnEvent, velocity) == 8);
static_assert(offsetof(NoteOnEvent, length) == 12 && offsetof(NoteOnEvent, noteId) == 16);
static_assert(sizeof(NoteOffEvent) == 16 && offsetof(NoteOffEvent, velocity) == 4);
static_assert(offsetof(NoteOffEvent, noteId) == 8 && offsetof(NoteOffEvent, tuning) == 12);
static_assert(sizeof(DataEvent) == 16 && alignof(DataEvent) == 8);
static_assert(offsetof(DataEvent, type) == 4 && offsetof(DataEvent, bytes) == 8);
static_assert(sizeof(PolyPressureEvent) == 12 && offsetof(PolyPressureEvent, noteId) == 8);
static_assert(sizeof(Event) == 48 && alignof(Event) == 8);
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, ppqPosition) == 8);
static_assert(offsetof(Event, flags) == 16 && offsetof(Event, type) == 18);
// type ends at byte 20, but the pointer in DataEvent gives the union 8-byte alignment, so it
// starts at 24. Its 24 bytes bring the event to 48.
static_assert(offsetof(Event, noteOn) == 24 && offsetof(Event, data) == 24);
static_assert(sizeof(ViewRect) == 16 && offsetof(ViewRect, bottom) == 12);

// Pins each id byte by byte, because hosts compare raw bytes: the word 0xE831FF31 has to lie in
// memory as E8 31 FF 31, highest byte first. A mistyped digit or another byte order in the macro
// would otherwise show up only as a failed interface query.
static_assert(iidBytesAre(IComponent::iid,
                          "\xE8\x31\xFF\x31\xF2\xD5\x43\x01\x92\x8E\xBB\xEE\x25\x69\x78\x02"));
static_assert(iidBytesAre(IAudioProcessor::iid,
                          "\x42\x04\x3F\x99\xB7\xDA\x45\x3C\xA5\x69\xE7\x9D\x9A\xAE\xC3\x3D"));
static_assert(iidBytesAre(IEditController::iid,
                          "\xDC\xD7\xBB\xE3\x77\x42\x44\x8D\xA8\x74\xAA\xCC\x97\x9C\x75\x9E"));
static_assert(iidBytesAre(IMidiMapping::iid,
                          "\xDF\x0F\xF9\xF7\x49\xB7\x46\x69\xB6\x3A\xB7\x32\x7A\xDB\xF5\xE5"));
static_assert(iidBytesAre(IComponentHandler::iid,
                          "\x93\xA0\xBE\xA3\x0B\xD0\x45\xDB\x8E\x89\x0B\x0C\xC1\xE4\x6A\xC6"));
static_assert(iidBytesAre(IHostApplication::iid,
                          "\x58\xE5\x95\xCC\xDB\x2D\x49\x69\x8B\x6A\xAF\x8C\x36\xA6\x64\xE5"));
static_assert(iidBytesAre(IParameterChanges::iid,
                          "\xA4\x77\x96\x63\x0B\xB6\x4A\x56\xB4\x43\x84\xA8\x46\x6F\xEB\x9D"));
static_assert(iidBytesAre(IParamValueQueue::iid,
                          "\x01\x26\x3A\x18\xED\x07\x4F\x6F\x98\xC9\xD3\x56\x46\x86\xF9\xBA"));
static_assert(iidBytesAre(IEventList::iid,
                          "\x3A\x2C\x42\x14\x34\x63\x49\xFE\xB2\xC4\xF3\x97\xB9\x69\x5A\x44"));
static_assert(iidBytesAre(IPlugView::iid,
                          "\x5B\xC3\x25\x07\xD0\x60\x49\xEA\xA6\x15\x1B\x52\x2B\x75\x5B\x29"));
static_assert(iidBytesAre(IPlugFrame::iid,
                          "\x36\x7F\xAF\x01\xAF\xA9\x46\x93\x8D\x4D\xA2\xA0\xED\x08\x82\xA3"));

}  // namespace Vst

static_assert(iidBytesAre(Linux::ITimerHandler::iid,
                          "\x10\xBD\xD9\x4F\x41\x42\x47\x74\x82\x1F\xAD\x8F\xEC\xA7\x2C\xA9"));
static_assert(iidBytesAre(Linux::IEventHandler::iid,
                          "\x56\x1E\x65\xC9\x13\xA0\x49\x6F\x81\x3A\x2C\x35\x65\x4D\x79\x83"));
static_assert(iidBytesAre(Linux::IRunLoop::iid,
                          "\x18\xC3\x53\x66\x97\x76\x4F\x1A\x9C\x5B\x83\x85\x7A\x87\x13\x89"));

}  // namespace Steinberg
