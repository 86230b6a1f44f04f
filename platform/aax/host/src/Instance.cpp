// The instance: data model, services and the algorithm context built from the component's fields.
#include "aaxhost/Instance.h"

#include <algorithm>

namespace aaxhost {

// Creates the data model and wires the services to it without initialising it; initialize does
// that with a chosen component. On failure the text goes to error, which must not be null, and the
// result is null.
std::unique_ptr<Instance> Instance::create(const EffectDescriptor& effect, std::string* error) {
    auto create = reinterpret_cast<AAX_CCreateEffectParametersProc>(
        effect.procPtr(kAAX_ProcPtrID_Create_EffectParameters));
    if (create == nullptr) {
        *error = "the effect has no data model";
        return nullptr;
    }
    std::unique_ptr<Instance> instance(new Instance(effect));
    // An exception from the plug-in's creation procedure is turned into a null model, so both
    // failures take the same path below.
    try {
        instance->mEffect = create();
    } catch (...) {
        instance->mEffect = nullptr;
    }
    if (instance->mEffect == nullptr) {
        *error = "the data model could not be created";
        return nullptr;
    }
    Instance& in = *instance;
    // The sink holds a reference to the instance itself. That stays valid when the unique_ptr is
    // handed on, because the heap object does not move.
    in.mController.packetSink = [&in](AAX_CFieldIndex field, const void* data, uint32_t size) {
        in.deliver(field, data, size);
    };
    in.mHost.controller = &in.mController;
    in.mHost.automation = &in.mAutomation;
    in.mHost.transport = &in.mTransport;
    in.mAutomation.attach(in.mEffect);
    return instance;
}

std::unique_ptr<Instance> Instance::open(const EffectDescriptor& effect, const ComponentDescriptor& component,
                                         float sampleRate, std::string* error) {
    std::unique_ptr<Instance> instance = create(effect, error);
    if (!instance) return nullptr;
    // If this fails, the returned error path destroys the instance, whose destructor uninitialises
    // and deletes the data model.
    const AAX_Result r = instance->initialize(component, sampleRate);
    if (r != AAX_SUCCESS) {
        *error = "the data model refused to initialise (" + std::to_string(r) + ")";
        return nullptr;
    }
    return instance;
}

AAX_Result Instance::initialize(const ComponentDescriptor& component, float sampleRate) {
    if (mComponent != nullptr) return AAX_ERROR_UNIMPLEMENTED;  // one algorithm per instance
    // Checked before mComponent is set, so a component without an algorithm leaves the instance
    // free for another attempt.
    if (component.processProc() == nullptr) return AAX_ERROR_NULL_OBJECT;
    // Only the address is kept, so the component must outlive the instance.
    mComponent = &component;
    if (const PropertyMap* props = component.properties()) {
        mController.inputStem = static_cast<AAX_EStemFormat>(props->value(AAX_eProperty_InputStemFormat));
        mController.outputStem = static_cast<AAX_EStemFormat>(props->value(AAX_eProperty_OutputStemFormat));
    }
    // The rate goes to three places: the controller answers queries, mSampleRate is what the
    // algorithm's context points at, and the transport needs it for tick positions. All are set
    // before the data model can ask.
    mController.sampleRate = sampleRate;
    mSampleRate = sampleRate;
    mTransport.sampleRate = sampleRate;
    // Fields first: the data model's packets land in the ports as soon as it registers them.
    buildContext();
    const AAX_Result r = mEffect->Initialize(&mHost);
    if (r != AAX_SUCCESS) return r;
    // Private data is filled once the data model knows its set-up; then every port gets its value.
    for (const Field& f : component.fields())
        if (f.kind == FieldKind::PrivateData)
            mEffect->ResetFieldData(f.index, storage(f.index, f.size), static_cast<uint32_t>(f.size));
    mEffect->GenerateCoefficients();
    // The GUI gets a copy of the finished host that also answers for the data model. The host
    // given to the data model itself does not.
    mGuiHost = mHost;
    mGuiHost.effectParameters = mEffect;
    return AAX_SUCCESS;
}

bool Instance::hasSideChain() const {
    const Field* f = mComponent != nullptr ? mComponent->field(mSideChainField) : nullptr;
    return f != nullptr && f->kind == FieldKind::SideChainIn;
}

int32_t Instance::hostLatency() const {
    // A latency the plug-in set at run time wins, even if it is 0. Otherwise the component's
    // declared contribution is used, when there is a property map to read it from.
    if (mController.setLatencyCalls() > 0 || mComponent == nullptr || mComponent->properties() == nullptr)
        return mController.signalLatency();
    return mComponent->properties()->value(AAX_eProperty_LatencyContribution);
}

Instance::~Instance() {
    // The GUI goes first, since its host hands out a pointer to the data model deleted below.
    closeGui();
    if (mEffect != nullptr) {
        mEffect->Uninitialize();
        delete mEffect;
    }
}

// Whole 64-bit words keep the block aligned for the structures placed in it: 12 bytes become (12 +
// 7) / 8 = 2 words, or 16 bytes. The block only grows, and asking again with the same size returns
// the same address, which the context slots rely on. A size of zero or less on a new field gives
// null.
void* Instance::storage(AAX_CFieldIndex field, int32_t size) {
    std::vector<uint64_t>& s = mStorage[field];
    const std::size_t words = (static_cast<std::size_t>(std::max(size, 0)) + 7) / 8;
    if (s.size() < words) s.resize(words, 0);
    return s.empty() ? nullptr : s.data();
}

void Instance::buildContext() {
    // Slots are addressed by field index, so a highest index of 5 needs 6 of them. Indices without
    // a field stay null.
    mSlots.assign(static_cast<std::size_t>(mComponent->maxFieldIndex() + 1), nullptr);
    for (const Field& f : mComponent->fields()) {
        void*& slot = mSlots[static_cast<std::size_t>(f.index)];
        switch (f.kind) {
            case FieldKind::AudioIn:
            case FieldKind::AudioOut: break;  // set per block
            // The slot holds the member's address, so prepare can change the frame count for each
            // block without touching the slot.
            case FieldKind::AudioBufferLength: slot = &mFrames; break;
            case FieldKind::SampleRate: slot = &mSampleRate; break;
            case FieldKind::Clock: slot = &mClock; break;
            case FieldKind::SideChainIn: slot = &mSideChainIndex; break;
            case FieldKind::PrivateData:
            case FieldKind::DataInPort: slot = storage(f.index, f.size); break;
            case FieldKind::MidiNode: {
                const bool isTransport = f.nodeType == AAX_eMIDINodeType_Transport;
                // Nodes are held by unique_ptr because raw pointers to them are kept in the slots
                // and lists; growth of mNodes moves the owners but not the nodes.
                mNodes.push_back(std::make_unique<MidiNode>(isTransport ? &mTransport : nullptr));
                if (isTransport)
                    mTransportNode = mNodes.back().get();
                else if (f.nodeType == AAX_eMIDINodeType_LocalInput)
                    mMidiInputs.push_back(mNodes.back().get());
                // The algorithm reads this slot as the interface, so the cast has to happen before
                // the type is lost.
                slot = static_cast<AAX_IMIDINode*>(mNodes.back().get());
                break;
            }
        }
    }
}

void Instance::deliver(AAX_CFieldIndex field, const void* data, uint32_t size) {
    const Field* f = mComponent != nullptr ? mComponent->field(field) : nullptr;
    // Packets that arrive before a component is set, or that name something other than a data
    // port, are dropped without an error to the sender.
    if (f == nullptr || f->kind != FieldKind::DataInPort) return;
    auto& s = mStorage[field];
    // The room is the rounded size. For a 12-byte port it is 16: a 4-byte packet leaves 12 zero
    // bytes, not remains of the previous packet, and a 20-byte one is cut to 16.
    const std::size_t room = s.size() * 8;
    std::memset(s.data(), 0, room);
    std::memcpy(s.data(), data, std::min<std::size_t>(room, size));
}

void* Instance::slot(AAX_CFieldIndex index) const {
    return index >= 0 && static_cast<std::size_t>(index) < mSlots.size()
               ? mSlots[static_cast<std::size_t>(index)]
               : nullptr;
}

int32_t Instance::inputChannels() const { return AAX_STEM_FORMAT_CHANNEL_COUNT(mController.inputStem); }

int32_t Instance::outputChannels() const {
    // Auxiliary outputs add to the main stem: a stereo main output with one mono auxiliary stem
    // makes 2 + 1 = 3 channels.
    int32_t n = AAX_STEM_FORMAT_CHANNEL_COUNT(mController.outputStem);
    if (mComponent != nullptr)
        for (const AuxOutputStem& aux : mComponent->auxOutputStems())
            n += AAX_STEM_FORMAT_CHANNEL_COUNT(aux.stemFormat);
    return n;
}

AAX_Result Instance::setParameter(AAX_CParamID id, double normalized) {
    const AAX_Result r = mEffect->UpdateParameterNormalizedValue(id, normalized, AAX_eUpdateSource_Parameter);
    // A refused value generates no coefficients, so the ports keep what they had.
    if (r != AAX_SUCCESS) return r;
    return mEffect->GenerateCoefficients();
}

MidiNode* Instance::midiInput(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < mMidiInputs.size()
               ? mMidiInputs[static_cast<std::size_t>(index)]
               : nullptr;
}

// Points the audio slots at this block's buffers and updates the values behind the frame and clock
// slots. It needs an initialised instance, and the buffers must stay valid until the algorithm has
// run.
void Instance::prepare(float* const* inputs, float* const* outputs, int32_t frames, int64_t clock) {
    for (const Field& f : mComponent->fields()) {
        if (f.kind == FieldKind::AudioIn)
            mSlots[static_cast<std::size_t>(f.index)] = const_cast<float**>(inputs);
        if (f.kind == FieldKind::AudioOut)
            mSlots[static_cast<std::size_t>(f.index)] = const_cast<float**>(outputs);
    }
    mFrames = frames;
    mClock = clock;
}

void Instance::render(float* const* inputs, float* const* outputs, int32_t frames, int64_t clock) {
    prepare(inputs, outputs, frames, clock);
    // No allocation here: a host's audio thread calls this, and tests count what the plug-in allocates.
    void* contexts[] = {context()};
    // The algorithm takes a half-open range of context pointers; the end is one past the only
    // entry.
    mComponent->processProc()(contexts, contexts + 1);
}

// Runs one algorithm call over several contexts, using the first instance's procedure for them
// all, so they must share the same component. It sets no buffers: each instance needs its own
// prepare call beforehand.
void Instance::renderTogether(const std::vector<Instance*>& instances) {
    if (instances.empty()) return;
    std::vector<void*> contexts;
    for (Instance* i : instances) contexts.push_back(i->context());
    instances.front()->mComponent->processProc()(contexts.data(), contexts.data() + contexts.size());
}

AAX_IEffectGUI* Instance::openGui(std::string* error) {
    // An instance has at most one GUI, so an open one is shut down before the next is created.
    closeGui();
    auto create = reinterpret_cast<AAX_CCreateEffectGUIProc>(
        mEffectDescriptor.procPtr(kAAX_ProcPtrID_Create_EffectGUI));
    if (create == nullptr) {
        *error = "the effect has no GUI procedure";
        return nullptr;
    }
    mGui = create();
    if (mGui == nullptr || mGui->Initialize(&mGuiHost) != AAX_SUCCESS) {
        *error = "the GUI could not be created";
        // A GUI that failed to initialise is deleted without Uninitialize. Clearing the pointer
        // makes the function return null and leaves closeGui nothing to do.
        delete mGui;
        mGui = nullptr;
    }
    return mGui;
}

void Instance::closeGui() {
    if (mGui == nullptr) return;
    mGui->Uninitialize();
    delete mGui;
    mGui = nullptr;
}

}  // namespace aaxhost
