// The built VST3 bundle loaded as a Linux host loads it, driven with literal interface identifiers.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vexo/PluginInterface.h"
#include "vst3/Interfaces.h"
#include "vst3/Strings.h"
#include "vst3host/HostObjects.h"
#include "vst3host/Module.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vexo::vst3host::HostApplication;
using vexo::vst3host::MemoryStream;
using vexo::vst3host::Module;
using vexo::vst3host::ParameterChanges;
using vexo::vst3host::PluginInstance;

// Opens the built bundle from disk and calls it across the module boundary, partly through typed
// interfaces and partly through raw vtable slots, to check the binary contract as well as the
// behaviour. Loaded opens the module and finds its audio class, and instance() makes a plug-in
// from it. Tests then set up, activate and process in that order. The plug-in's code lives in the
// module, so a test declares Loaded before its instances and they are destroyed first.
const std::string kBundle = VEXO_VST3_BUNDLE;

// Interface identifiers as the bytes a Linux host passes, written out here on purpose.
const char kIidFUnknown[] = "\x00\x00\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46";
// The 16 escaped bytes are the identifier, and the literal's closing zero lies outside it. Some
// identifiers contain zero bytes, so they must be passed as pointers and not handled as C strings.
const char kIidPluginBase[] = "\x22\x88\x8D\xDB\x15\x6E\x45\xAE\x83\x58\xB3\x48\x08\x19\x06\x25";
const char kIidFactory[] = "\x7A\x4D\x81\x1C\x52\x11\x4A\x1F\xAE\xD9\xD2\xEE\x0B\x43\xBF\x9F";
const char kIidFactory2[] = "\x00\x07\xB6\x50\xF2\x4B\x4C\x0B\xA4\x64\xED\xB9\xF0\x0B\x2A\xBB";
const char kIidFactory3[] = "\x45\x55\xA2\xAB\xC1\x23\x4E\x57\x9B\x12\x29\x10\x36\x87\x89\x31";
const char kIidComponent[] = "\xE8\x31\xFF\x31\xF2\xD5\x43\x01\x92\x8E\xBB\xEE\x25\x69\x78\x02";
const char kIidAudioProcessor[] = "\x42\x04\x3F\x99\xB7\xDA\x45\x3C\xA5\x69\xE7\x9D\x9A\xAE\xC3\x3D";
const char kIidEditController[] = "\xDC\xD7\xBB\xE3\x77\x42\x44\x8D\xA8\x74\xAA\xCC\x97\x9C\x75\x9E";
const char kIidMidiMapping[] = "\xDF\x0F\xF9\xF7\x49\xB7\x46\x69\xB6\x3A\xB7\x32\x7A\xDB\xF5\xE5";
const char kIidConnectionPoint[] = "\x70\xA4\x15\x6F\x6E\x6E\x40\x26\x98\x91\x48\xBF\xAA\x60\xD8\xD1";

// Calls vtable slot `n` of an interface pointer directly, independent of any declaration order.
template <class R, class... A>
R slot(void* object, int n, A... args) {
    // The first word of an interface object points to its table of virtual functions. In the C++
    // ABI used on Linux a virtual method takes the object as its first argument, so a table entry
    // can be called as a plain function.
    auto table = *static_cast<void***>(object);
    // The signature is built from the types of the arguments as passed, with no conversion to the
    // real parameter types. Callers must therefore write int32{0} or 1.0 exactly, and cast to the
    // interface pointer the method expects.
    return reinterpret_cast<R (*)(void*, A...)>(table[n])(object, args...);
}

// Reads the library as a file, without loading it, and collects the names it offers to the dynamic
// linker by walking the ELF section headers to the dynamic symbol table.
std::set<std::string> exportedSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // A missing or truncated file gives an empty set, which then fails the caller's comparison.
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_DYNSYM) continue;
        // For a dynamic symbol section, sh_link is the index of the string table that holds its
        // names, and st_name below is an offset into that table.
        const char* strtab = bytes.data() + sh[sh[i].sh_link].sh_offset;
        auto* syms = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sh[i].sh_offset);
        for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
            int bind = ELF64_ST_BIND(syms[k].st_info);
            // Undefined entries are imports, not exports. Weak symbols count too, since inline
            // functions and template instances are usually weak and would otherwise slip into the
            // exports unnoticed.
            if (syms[k].st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            names.insert(strtab + syms[k].st_name);
        }
    }
    return names;
}

std::string narrow(const TChar* s) {
    char text[256];
    // The string is built from text up to its first zero, so narrowInto has to terminate it within
    // the 256 bytes.
    narrowInto(text, sizeof text, s);
    return text;
}

struct Loaded {
    // GoogleTest's fatal assertions cannot be used in a constructor, so a failure is only recorded
    // here. Each test that uses Loaded must check l.module before going on.
    Loaded() {
        std::string error;
        module = Module::open(kBundle, &error);
        EXPECT_NE(module, nullptr) << error;
        if (module) {
            EXPECT_TRUE(module->firstAudioClass(cid));
        }
    }
    // Returns null after recording the failure, so the caller checks the pointer. The host object
    // has to outlive the instance made with it.
    std::unique_ptr<PluginInstance> instance(HostApplication& host) {
        std::string error;
        auto p = PluginInstance::create(module->factory(), cid, &host, &error);
        EXPECT_NE(p, nullptr) << error;
        return p;
    }
    std::unique_ptr<Module> module;
    TUID cid{};
};

TEST(Vst3Bundle, LayoutAndExportsAreWhatLinuxHostsLookFor) {
    std::string lib = vexo::vst3host::libraryPathForBundle(kBundle);
    EXPECT_NE(lib.find("Vexo Limiter.vst3/Contents/x86_64-linux/Vexo Limiter.so"), std::string::npos) << lib;
    // The set is compared as a whole, so an extra export fails the test just as a missing one
    // does. The last two names are the plug-in's own entry points, and createToolkitPlugin is
    // called directly in tests below.
    std::set<std::string> expected = {"GetPluginFactory",      "ModuleEntry", "ModuleExit",
                                      "bundleEntry",           "bundleExit",  "createToolkitPlugin",
                                      "createToolkitPluginGui"};
    EXPECT_EQ(exportedSymbols(lib), expected);
}

TEST(Vst3Bundle, FactoryAndClassInformation) {
    Loaded l;
    ASSERT_TRUE(l.module);
    IPluginFactory* f = l.module->factory();
    void* obj = nullptr;
    for (const char* iid : {kIidFactory, kIidFactory2, kIidFUnknown}) {
        ASSERT_EQ(f->queryInterface(iid, &obj), kResultOk);
        // The three interfaces are answered with one address, which is what allows the cast from f
        // to IPluginFactory2 further down. Each successful query added a reference, given back at
        // once.
        EXPECT_EQ(obj, static_cast<void*>(f));
        f->release();
    }
    // A non-null start value makes the check for null meaningful: the factory itself must clear
    // the pointer when it refuses.
    obj = &l;
    EXPECT_EQ(f->queryInterface(kIidFactory3, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);

    PFactoryInfo info;
    // Filled with a non-zero byte so that a field the factory forgets to write does not pass for
    // an empty string or a zero.
    std::memset(&info, 0x7F, sizeof info);
    ASSERT_EQ(f->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Orlen Brask");
    EXPECT_EQ(std::string(info.url).rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u);
    EXPECT_EQ(info.flags, 0x10);
    // Slots 0 to 2 belong to FUnknown and slot 3 is getFactoryInfo, which puts countClasses at 4.
    EXPECT_EQ(slot<int32>(f, 4), 1);  // countClasses by slot

    PClassInfo c;
    ASSERT_EQ(f->getClassInfo(0, &c), kResultOk);
    EXPECT_EQ(std::memcmp(c.cid, l.cid, 16), 0);
    EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c.category, "Audio Module Class");
    EXPECT_STREQ(c.name, "Vexo Limiter");
    // With one class the only valid index is 0, so both neighbours, 1 and -1, are refused.
    EXPECT_EQ(f->getClassInfo(1, &c), kInvalidArgument);
    EXPECT_EQ(f->getClassInfo(-1, &c), kInvalidArgument);

    auto* f2 = static_cast<IPluginFactory2*>(f);
    PClassInfo2 c2;
    ASSERT_EQ(f2->getClassInfo2(0, &c2), kResultOk);
    EXPECT_EQ(std::memcmp(c2.cid, l.cid, 16), 0);
    EXPECT_EQ(c2.classFlags, 2u);
    EXPECT_STREQ(c2.subCategories, "Fx|Dynamics");
    EXPECT_STREQ(c2.vendor, "");
    EXPECT_STREQ(c2.version, "2.0");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.0.2");
    EXPECT_EQ(f2->getClassInfo2(1, &c2), kInvalidArgument);
    EXPECT_EQ(f->getFactoryInfo(nullptr), kInvalidArgument);
}

// The class the factory offers is the one the plug-in's description table names, so every
// registration of the product carries one identifier.
TEST(Vst3Bundle, ClassIdentifierIsTheProductsOwn) {
    Loaded l;
    ASSERT_TRUE(l.module);
    // This entry point gives the plug-in without the VST3 adapter, so its identifier text comes
    // from the plug-in's own description and not from the factory it is compared with.
    auto create = reinterpret_cast<vexo::PluginInterface* (*)()>(l.module->symbol("createToolkitPlugin"));
    ASSERT_NE(create, nullptr);
    vexo::PluginInterface* plugin = create();
    ASSERT_NE(plugin, nullptr);
    const char* text = plugin->getInfo("vst3uuid");
    ASSERT_NE(text, nullptr);
    std::string hex;
    for (const char* p = text; *p != 0; ++p)
        if (*p != '-') hex += *p;
    plugin->destroy();
    // Dashes are skipped above, so an identifier written with them, 36 characters long, gives the
    // same 32 digits as one without.
    ASSERT_EQ(hex.size(), 32u) << text;
    // Room for 32 digits and a terminator. Each step writes two digits and a zero that the next
    // step overwrites; the last one starts at 30 and ends with the zero at 32. The digits are
    // upper case, so the plug-in's text must be too.
    char words[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(words + 2 * i, 3, "%02X", static_cast<unsigned char>(l.cid[i]));
    EXPECT_EQ(std::string(words), hex);
}

TEST(Vst3Bundle, FactoryIsSharedAndAFreshOneFollowsTheLastRelease) {
    std::string lib = vexo::vst3host::libraryPathForBundle(kBundle);
    // Opened with dlopen and not through Module, so that the test alone decides when the entry and
    // exit functions are called.
    void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(h, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(h, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(h, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && getFactory);
    // This holds only while no other user in the process has entered the module.
    EXPECT_FALSE(exit());  // no exit without an entry
    EXPECT_TRUE(entry(h));
    EXPECT_TRUE(entry(h));

    IPluginFactory* a = getFactory();
    IPluginFactory* b = getFactory();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Each call to getFactory hands out its own reference to the shared object, so the first
    // release leaves 1 and the second 0.
    EXPECT_EQ(a->release(), 1u);
    EXPECT_EQ(b->release(), 0u);
    IPluginFactory* c = getFactory();  // the last release cleared the process-wide pointer
    ASSERT_NE(c, nullptr);
    // One reference came from getFactory and this call adds the second.
    EXPECT_EQ(c->addRef(), 2u);
    EXPECT_EQ(c->countClasses(), 1);
    EXPECT_EQ(c->release(), 1u);
    EXPECT_EQ(c->release(), 0u);

    // Entries are counted: two calls to entry allow two successful exits, and the third is
    // refused. The library is closed after that, when no factory is held any more.
    EXPECT_TRUE(exit());
    EXPECT_TRUE(exit());
    EXPECT_FALSE(exit());
    dlclose(h);
}

TEST(Vst3Bundle, InstancesAnswerTheirInterfaces) {
    Loaded l;
    ASSERT_TRUE(l.module);
    IPluginFactory* f = l.module->factory();
    void* obj = nullptr;
    ASSERT_EQ(f->createInstance(l.cid, kIidComponent, &obj), kResultOk);
    auto* comp = static_cast<FUnknown*>(obj);
    // sameAsComponent tells whether the answer has the component's own address. IPluginBase and
    // FUnknown are bases of IComponent and share it, while the processor, the controller and the
    // MIDI mapping are separate bases at other addresses. The last two rows are interfaces an
    // instance must refuse.
    struct Query {
        const char* iid;
        bool answered;
        bool sameAsComponent;
    } queries[] = {{kIidPluginBase, true, true},      {kIidFUnknown, true, true},
                   {kIidAudioProcessor, true, false}, {kIidEditController, true, false},
                   {kIidMidiMapping, true, false},    {kIidConnectionPoint, false, false},
                   {kIidFactory, false, false}};
    for (const Query& q : queries) {
        // Starts non-null, so a refused query has to clear it.
        void* out = &obj;
        tresult r = comp->queryInterface(q.iid, &out);
        EXPECT_EQ(r, q.answered ? kResultOk : kNoInterface);
        if (!q.answered) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out == obj, q.sameAsComponent);
        // Every sub-object shares one count: release through it, and query back to the component.
        void* back = nullptr;
        EXPECT_EQ(static_cast<FUnknown*>(out)->queryInterface(kIidComponent, &back), kResultOk);
        EXPECT_EQ(back, obj);
        static_cast<FUnknown*>(back)->release();
        static_cast<FUnknown*>(out)->release();
    }
    // Zero here proves that every reference added in the loop was given back, whichever interface
    // pointer it was released through.
    EXPECT_EQ(comp->release(), 0u);

    // The remaining bytes are zero, giving an identifier no class here has. A known class asked
    // for an interface it lacks is refused with the same result below.
    const char wrongCid[16] = {1, 2, 3};
    obj = &l;
    EXPECT_EQ(f->createInstance(wrongCid, kIidComponent, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    obj = &l;
    EXPECT_EQ(f->createInstance(l.cid, kIidFactory, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(f->createInstance(l.cid, kIidComponent, nullptr), kInvalidArgument);
    EXPECT_EQ(f->createInstance(nullptr, kIidComponent, &obj), kInvalidArgument);

    // The audio processor is also what the factory hands out for its own identifier.
    ASSERT_EQ(f->createInstance(l.cid, kIidAudioProcessor, &obj), kResultOk);
    EXPECT_EQ(slot<uint32>(obj, 6), 0u);  // getLatencySamples: no plug-in before initialize
    // The same call before and after initialize shows that the plug-in is created there: the
    // latency goes from 0 to 64 samples.
    HostApplication host;
    void* comp2 = nullptr;
    ASSERT_EQ(static_cast<FUnknown*>(obj)->queryInterface(kIidComponent, &comp2), kResultOk);
    ASSERT_EQ(slot<tresult>(comp2, 3, static_cast<FUnknown*>(&host)), kResultOk);  // initialize
    EXPECT_EQ(slot<uint32>(obj, 6), 64u);
    EXPECT_EQ(slot<int32>(comp2, 7, int32{kAudio}, int32{kOutput}), 1);  // getBusCount
    ASSERT_EQ(slot<tresult>(comp2, 4), kResultOk);                       // terminate
    static_cast<FUnknown*>(comp2)->release();
    static_cast<FUnknown*>(obj)->release();
}

// Every interface called through raw vtable slots, so a declaration out of order shows.
TEST(Vst3Bundle, VtableSlotsAreInPublishedOrder) {
    Loaded l;
    ASSERT_TRUE(l.module);
    void* comp = nullptr;
    // Slots are counted through the base interfaces: 0 to 2 are FUnknown, and 3 and 4 are
    // initialize and terminate, for the component and the controller alike. The audio processor
    // has only FUnknown before it, so its own methods begin at 3.
    ASSERT_EQ(l.module->factory()->createInstance(l.cid, kIidComponent, &comp), kResultOk);
    HostApplication host;
    ASSERT_EQ(slot<tresult>(comp, 3, static_cast<FUnknown*>(&host)), kResultOk);  // initialize
    void *proc = nullptr, *ctrl = nullptr;
    ASSERT_EQ(slot<tresult>(comp, 0, kIidAudioProcessor, &proc), kResultOk);  // queryInterface
    ASSERT_EQ(slot<tresult>(comp, 0, kIidEditController, &ctrl), kResultOk);

    // IComponent
    EXPECT_EQ(slot<int32>(comp, 7, int32{kAudio}, int32{kOutput}), 1);  // getBusCount
    BusInfo bus{};
    ASSERT_EQ(slot<tresult>(comp, 8, int32{kAudio}, int32{kOutput}, int32{0}, &bus), kResultOk);
    EXPECT_EQ(narrow(bus.name), "Out 1/2");  // getBusInfo
    EXPECT_EQ(slot<tresult>(comp, 10, int32{kAudio}, int32{kOutput}, int32{0}, TBool{1}), kResultOk);
    MemoryStream state;
    EXPECT_EQ(slot<tresult>(comp, 13, static_cast<IBStream*>(&state)), kResultOk);  // getState
    EXPECT_EQ(std::string(state.data().begin(), state.data().begin() + 4), "Size");
    // Writing left the stream position at the end, where setState would find nothing to read.
    state.rewind();
    EXPECT_EQ(slot<tresult>(comp, 12, static_cast<IBStream*>(&state)), kResultOk);  // setState

    // IAudioProcessor
    EXPECT_EQ(slot<tresult>(proc, 5, int32{kSample32}), kResultTrue);  // canProcessSampleSize
    // A sample size that is not supported is answered with kResultFalse, a plain no and not an
    // error code.
    EXPECT_EQ(slot<tresult>(proc, 5, int32{kSample64}), kResultFalse);
    EXPECT_EQ(slot<uint32>(proc, 6), 64u);  // getLatencySamples
    SpeakerArrangement arr = 0;
    EXPECT_EQ(slot<tresult>(proc, 4, int32{kOutput}, int32{0}, &arr), kResultTrue);  // getBusArrangement
    EXPECT_EQ(arr, SpeakerArr::kStereo);
    // The arrangement is chosen before setupProcessing and setActive, as a host must do. Input and
    // output both read this one variable.
    SpeakerArrangement mono = SpeakerArr::kMono;
    EXPECT_EQ(slot<tresult>(proc, 3, &mono, int32{1}, &mono, int32{1}), kResultTrue);  // setBusArrangements
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    EXPECT_EQ(slot<tresult>(proc, 7, &setup), kResultOk);     // setupProcessing
    EXPECT_EQ(slot<tresult>(comp, 11, TBool{1}), kResultOk);  // setActive
    // All zero: no frames, no buses and no parameter changes. Such a call must succeed and touch
    // no buffer.
    ProcessData data{};
    EXPECT_EQ(slot<tresult>(proc, 9, &data), kResultOk);  // process
    // The tail cannot be shorter than the latency, since the last input still needs 64 samples to
    // come out.
    EXPECT_GE(slot<uint32>(proc, 10), 64u);               // getTailSamples

    // IEditController: its own state slots are not the component's.
    EXPECT_EQ(slot<tresult>(ctrl, 6, static_cast<IBStream*>(&state)), kNotImplemented);  // setState
    EXPECT_EQ(slot<tresult>(ctrl, 7, static_cast<IBStream*>(&state)), kNotImplemented);  // getState
    // Four plug-in parameters and the bypass, which comes last at index 4.
    EXPECT_EQ(slot<int32>(ctrl, 8), 5);                                                  // getParameterCount
    ParameterInfo info{};
    ASSERT_EQ(slot<tresult>(ctrl, 9, int32{4}, &info), kResultOk);  // getParameterInfo
    EXPECT_EQ(narrow(info.title), "Bypass");
    String128 text{};
    // The value has to be a double literal: an integer 1 would be passed in a different register
    // and the method would read something else.
    EXPECT_EQ(slot<tresult>(ctrl, 10, info.id, 1.0, static_cast<TChar*>(text)),
              kResultOk);  // getParamStringByValue
    EXPECT_EQ(narrow(text), "On");
    // Outside the normalized range, so a call that reports success without writing a value is
    // noticed.
    ParamValue v = -1.0;
    EXPECT_EQ(slot<tresult>(ctrl, 11, info.id, static_cast<TChar*>(text), &v),
              kResultOk);  // getParamValueByString
    EXPECT_EQ(v, 1.0);
    EXPECT_EQ(slot<tresult>(ctrl, 15, info.id, 1.0), kResultOk);  // setParamNormalized
    EXPECT_EQ(slot<ParamValue>(ctrl, 14, info.id), 1.0);          // getParamNormalized
    // A host may take its handler away again, so null is accepted.
    EXPECT_EQ(slot<tresult>(ctrl, 16, static_cast<IComponentHandler*>(nullptr)),
              kResultOk);                                                            // setComponentHandler
    IPlugView* view = slot<IPlugView*>(ctrl, 17, static_cast<FIDString>("editor"));  // createView
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(slot<tresult>(view, 3, static_cast<FIDString>("NSView")),
              kResultTrue);                // isPlatformTypeSupported
    // createView returned the only reference, so a single release ends the view. It was never
    // attached to a window.
    EXPECT_EQ(slot<uint32>(view, 2), 0u);  // release

    EXPECT_EQ(slot<tresult>(comp, 11, TBool{0}), kResultOk);
    EXPECT_EQ(slot<tresult>(comp, 4), kResultOk);  // terminate
    // The three pointers share one count, so the component's release reaches 0 only after these
    // two have given back theirs.
    static_cast<FUnknown*>(ctrl)->release();
    static_cast<FUnknown*>(proc)->release();
    EXPECT_EQ(slot<uint32>(comp, 2), 0u);  // release
}

TEST(Vst3Bundle, CreateReleaseCyclesAndIndependentInstances) {
    Loaded l;
    ASSERT_TRUE(l.module);
    HostApplication host("vexo-test");
    for (int round = 0; round < 20; ++round) {
        // p is destroyed at the end of each round while still active, so its destruction has to
        // cope with that state.
        auto p = l.instance(host);
        ASSERT_TRUE(p);
        p->activateDefaultBuses();
        ASSERT_EQ(p->setupProcessing(44100.0, 128), kResultOk);
        ASSERT_EQ(p->setActive(true), kResultOk);
        std::vector<float> a(128, 0.1f), b(128, 0.2f);
        float* io[] = {a.data(), b.data()};
        ASSERT_EQ(p->process(io, 2, io, 2, 128), kResultOk);
    }
    // Only the test's own reference is left, so none of the twenty instances kept hold of the
    // host.
    EXPECT_EQ(host.references(), 1u);

    auto p1 = l.instance(host), p2 = l.instance(host);
    ASSERT_TRUE(p1 && p2);
    ParamID id = p1->findParameter("Threshold");
    ASSERT_NE(id, kNoParamId);
    double before = p2->controller()->getParamNormalized(id);
    // The new value differs from the old one whatever the default is: 0.7 becomes 0.1 and 0.3
    // becomes 0.9. Without that, the unchanged second instance would prove nothing.
    ASSERT_EQ(p1->controller()->setParamNormalized(id, before > 0.5 ? 0.1 : 0.9), kResultOk);
    EXPECT_EQ(p2->controller()->getParamNormalized(id), before);
}

// A block-wise test signal with peaks well above any threshold.
std::vector<float> testSignal(int frames, int channel) {
    // A sine of amplitude 0.3 with a spike of 1.7 at frames 500, 1497, 2494 and so on. The second
    // channel's sine runs at twice the rate, so swapped channels do not compare equal.
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] =
            static_cast<float>(0.3 * std::sin(0.01 * i * (channel + 1)) + ((i % 997) == 500 ? 1.7 : 0.0));
    return s;
}

TEST(Vst3Bundle, ProcessingEqualsTheDirectPlugin) {
    Loaded l;
    ASSERT_TRUE(l.module);
    // Taken from the same loaded library, so both paths run the same plug-in code and differ only
    // in the adapter between them.
    auto create = reinterpret_cast<vexo::PluginInterface* (*)()>(l.module->symbol("createToolkitPlugin"));
    ASSERT_NE(create, nullptr);
    const int frames = 4096, block = 256;
    std::vector<float> inL = testSignal(frames, 0), inR = testSignal(frames, 1);

    // Direct: the plug-in behind its own contract.
    vexo::PluginInterface* direct = create();
    ASSERT_NE(direct, nullptr);
    int32_t threshold = -1;
    for (int32_t i = 0; i < direct->getParameterCount(); ++i)
        if (std::string(direct->getParameterName(i)) == "Threshold") threshold = i;
    ASSERT_GE(threshold, 0);
    // The text is turned into a normalized value, and a negative result means that it was not
    // understood.
    float thresholdValue = direct->parseParameterText(threshold, "-6");
    ASSERT_GE(thresholdValue, 0.0f);
    direct->setParameter(threshold, thresholdValue);
    // Block size and rate are set before resume, matching the order of setupProcessing and
    // setActive on the bundle's side.
    direct->setBlockSize(block);
    direct->setSampleRate(48000.0f);
    direct->resume();
    std::vector<float> dL(frames), dR(frames);
    for (int pos = 0; pos < frames; pos += block) {
        float* in[] = {inL.data() + pos, inR.data() + pos};
        float* out[] = {dL.data() + pos, dR.data() + pos};
        direct->process(pos, in, out, 1, block);
    }
    direct->destroy();

    // Through the bundle, the threshold set from the audio thread's queue.
    HostApplication host;
    auto p = l.instance(host);
    ASSERT_TRUE(p);
    p->activateDefaultBuses();
    ASSERT_EQ(p->setupProcessing(48000.0, block), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    ParamID id = p->findParameter("Threshold");
    String128 text{};
    widenInto(text, "-6");
    ParamValue v = -1.0;
    ASSERT_EQ(p->controller()->getParamValueByString(id, text, &v), kResultOk);
    // The controller works in double and the plug-in in float, so the comparison is made in float.
    EXPECT_FLOAT_EQ(static_cast<float>(v), thresholdValue);
    std::vector<float> vL(frames), vR(frames);
    for (int pos = 0; pos < frames; pos += block) {
        ParameterChanges changes;
        // Sent once, at offset 0 of the first block, so that it holds from the first frame as it
        // does for the direct plug-in. The other 15 blocks carry an empty queue.
        if (pos == 0) changes.add(id, 0, v);
        ProcessContext context{};
        context.projectTimeSamples = pos;
        float* in[] = {inL.data() + pos, inR.data() + pos};
        float* out[] = {vL.data() + pos, vR.data() + pos};
        ASSERT_EQ(p->process(in, 2, out, 2, block, &changes, nullptr, &context), kResultOk);
    }
    // Compared for exact equality, without a tolerance: the adapter may not change a single
    // sample.
    EXPECT_EQ(vL, dL);
    EXPECT_EQ(vR, dR);
    EXPECT_EQ(p->processor()->getLatencySamples(), 64u);

    // A quiet impulse comes out 64 samples later.
    std::vector<float> imp(block, 0.0f), o0(block), o1(block);
    // Far below the threshold of -6 dB, which is about 0.5, so the limiter has no reason to reduce
    // it.
    imp[10] = 0.01f;
    // Switching off and on clears the delayed signal. Otherwise the end of the previous run would
    // fill the first 64 samples of this block.
    ASSERT_EQ(p->setActive(false), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    float* in[] = {imp.data(), imp.data()};
    float* out[] = {o0.data(), o1.data()};
    ASSERT_EQ(p->process(in, 2, out, 2, block), kResultOk);
    // The strict comparison keeps the earliest of equal maxima. The impulse went in at 10 and the
    // latency is 64, so it is expected at 74, with exact zeros before it.
    size_t peak = 0;
    for (size_t i = 0; i < o0.size(); ++i)
        if (std::fabs(o0[i]) > std::fabs(o0[peak])) peak = i;
    EXPECT_EQ(peak, 74u);
    for (size_t i = 0; i < 74; ++i) ASSERT_EQ(o0[i], 0.0f) << i;
}

// The bundle's bypass keeps time with its latency: the input comes out 64 samples later.
TEST(Vst3Bundle, BypassIsTheInputDelayedByTheLatencyEvenInPlace) {
    Loaded l;
    ASSERT_TRUE(l.module);
    HostApplication host;
    auto p = l.instance(host);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->setupProcessing(44100.0, 512), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    ParamID bypass = p->bypassParameter();
    ASSERT_NE(bypass, kNoParamId);
    ParameterChanges changes;
    changes.add(bypass, 0, 1.0);
    std::vector<float> l0 = testSignal(512, 0), r0 = testSignal(512, 1);
    // The copies are overwritten in place, while l0 and r0 stay as they were to compute the
    // expected output.
    std::vector<float> l1 = l0, r1 = r0;
    float* io[] = {l1.data(), r1.data()};
    ASSERT_EQ(p->process(io, 2, io, 2, 512, &changes), kResultOk);
    // The first 64 samples are zeros and input frames 0 to 447 land on 64 to 511. The last 64
    // input frames are still in the delay when the block ends.
    const auto delayed = [](const std::vector<float>& x) {
        std::vector<float> d(x.size(), 0.0f);
        std::copy(x.begin(), x.end() - 64, d.begin() + 64);
        return d;
    };
    EXPECT_EQ(l1, delayed(l0));
    EXPECT_EQ(r1, delayed(r0));
    // The change arrived through the audio queue only, yet the controller reports it too.
    EXPECT_EQ(p->controller()->getParamNormalized(bypass), 1.0);
}

TEST(Vst3Bundle, BypassAndParametersSurviveAPresetRoundTrip) {
    Loaded l;
    ASSERT_TRUE(l.module);
    HostApplication host;
    auto p = l.instance(host);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->setupProcessing(44100.0, 512), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    IEditController* c = p->controller();
    ParamID bypass = p->bypassParameter();
    ParamID release = p->findParameter("Release");
    ASSERT_NE(release, kNoParamId);

    // As a validator does it: queue and set, flush with no buffers, save a preset.
    auto flush = [&](ParamID id, double value) {
        ParameterChanges changes;
        changes.add(id, 0, value);
        // No frames and no buffers: the call only delivers the queue, and must still apply it.
        ProcessData data{};
        data.inputParameterChanges = &changes;
        return p->processor()->process(&data);
    };
    ASSERT_EQ(c->setParamNormalized(bypass, 1.0), kResultOk);
    ASSERT_EQ(flush(bypass, 1.0), kResultOk);
    // Unlike the bypass, this value is set on the controller alone, so the saved state has to pick
    // it up without any process call.
    ASSERT_EQ(c->setParamNormalized(release, 0.8), kResultOk);
    MemoryStream component, controllerState;
    ASSERT_EQ(p->component()->getState(&component), kResultOk);
    tresult cs = c->getState(&controllerState);
    EXPECT_TRUE(cs == kResultOk || cs == kNotImplemented);
    // Read back and not assumed to be 0.8, so the comparison at the end allows for the precision
    // the plug-in stores.
    double savedRelease = c->getParamNormalized(release);

    // Both values are moved away from what was saved, so the checks below can pass only if the
    // state restores them.
    ASSERT_EQ(c->setParamNormalized(bypass, 0.0), kResultOk);
    ASSERT_EQ(flush(bypass, 0.0), kResultOk);
    ASSERT_EQ(c->setParamNormalized(release, 0.2), kResultOk);

    component.rewind();
    ASSERT_EQ(p->component()->setState(&component), kResultOk);
    // setState has read the stream to some point, and setComponentState must get the same data
    // from the start.
    component.rewind();
    tresult r = c->setComponentState(&component);
    // A controller that shares its state with the component may leave this unimplemented, since
    // setState has already done the work.
    EXPECT_TRUE(r == kResultOk || r == kNotImplemented);
    EXPECT_GE(c->getParamNormalized(bypass), 1.0);
    EXPECT_EQ(c->getParamNormalized(release), savedRelease);
}

TEST(Vst3Bundle, HostRulesForCallOrderBusesAndSetup) {
    Loaded l;
    ASSERT_TRUE(l.module);
    HostApplication host("vstvalidator");
    auto p = l.instance(host);
    ASSERT_TRUE(p);
    IComponent* comp = p->component();
    IAudioProcessor* proc = p->processor();
    p->activateDefaultBuses();

    // Terminate then initialize on the same object, with bus 0 active.
    ASSERT_EQ(comp->terminate(), kResultOk);
    // The object must come back to a usable state after terminate. The buses are then activated
    // again, as a host does after each initialize.
    ASSERT_EQ(comp->initialize(&host), kResultOk);
    ASSERT_EQ(comp->activateBus(kAudio, kInput, 0, true), kResultOk);
    ASSERT_EQ(comp->activateBus(kAudio, kOutput, 0, true), kResultOk);

    // Valid state transitions, four rounds.
    ASSERT_EQ(comp->setActive(false), kResultOk);
    for (int round = 0; round < 4; ++round) {
        ASSERT_EQ(p->setupProcessing(44100.0, 8192), kResultOk);
        ASSERT_EQ(comp->setActive(true), kResultOk);
        ASSERT_EQ(comp->setActive(false), kResultOk);
        ASSERT_EQ(comp->activateBus(kAudio, kInput, 0, false), kResultOk);
        ASSERT_EQ(comp->activateBus(kAudio, kOutput, 0, false), kResultOk);
        ASSERT_EQ(comp->terminate(), kResultOk);
        ASSERT_EQ(comp->initialize(&host), kResultOk);
        // Rounds 0 and 1 activate the buses for the round that follows. Round 2 does not, so round
        // 3 sets up, activates and switches the buses off without having activated them first.
        if (round < 2) {
            ASSERT_EQ(comp->activateBus(kAudio, kInput, 0, true), kResultOk);
            ASSERT_EQ(comp->activateBus(kAudio, kOutput, 0, true), kResultOk);
        }
    }
    // The component is inactive already, and repeating the call must still succeed.
    ASSERT_EQ(comp->setActive(false), kResultOk);

    // Buses: repeated queries give identical records, every bus activates in any order, and the
    // channel count matches the arrangement.
    std::mt19937 rng(7);
    for (MediaType type : {kAudio, kEvent})
        for (BusDirection dir : {kInput, kOutput}) {
            int32 count = comp->getBusCount(type, dir);
            std::vector<BusInfo> saved(static_cast<size_t>(count));
            for (int32 i = 0; i < count; ++i) {
                // Both records are cleared before the query, padding included, so memcmp compares
                // only what getBusInfo wrote.
                std::memset(&saved[static_cast<size_t>(i)], 0, sizeof(BusInfo));
                ASSERT_EQ(comp->getBusInfo(type, dir, i, &saved[static_cast<size_t>(i)]), kResultOk);
                EXPECT_FALSE(narrow(saved[static_cast<size_t>(i)].name).empty());
            }
            // Twenty queries per bus in random order. With no buses the loop does not run, which
            // also keeps the modulo from dividing by zero.
            for (int k = 0; k < 20 * count; ++k) {
                int32 i = static_cast<int32>(rng() % static_cast<unsigned>(count));
                BusInfo again;
                std::memset(&again, 0, sizeof again);
                ASSERT_EQ(comp->getBusInfo(type, dir, i, &again), kResultOk);
                ASSERT_EQ(std::memcmp(&again, &saved[static_cast<size_t>(i)], sizeof(BusInfo)), 0);
            }
            for (int32 i = 0; i < count; ++i) {
                bool def = (saved[static_cast<size_t>(i)].flags & BusInfo::kDefaultActive) != 0;
                // First the opposite of the default and then the default itself, so the bus ends
                // as its record describes it.
                EXPECT_EQ(comp->activateBus(type, dir, i, !def), kResultOk);
                EXPECT_EQ(comp->activateBus(type, dir, i, def), kResultOk);
                if (type == kAudio) {
                    SpeakerArrangement arr = 0;
                    ASSERT_EQ(proc->getBusArrangement(dir, i, &arr), kResultTrue);
                    // An arrangement has one bit for each speaker, so the number of set bits is
                    // the channel count: 2 for stereo and 1 for mono.
                    EXPECT_EQ(saved[static_cast<size_t>(i)].channelCount, std::popcount(arr));
                }
            }
            BusInfo info;
            // The count is the first index past the end. For a type without buses this is index 0.
            EXPECT_EQ(comp->getBusInfo(type, dir, count, &info), kInvalidArgument);
        }
    EXPECT_GE(comp->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(comp->getBusCount(kEvent, kInput), 0);

    // Parameters as hosts check them.
    IEditController* c = p->controller();
    std::set<ParamID> ids;
    int bypassCount = 0;
    for (int32 i = 0; i < c->getParameterCount(); ++i) {
        ParameterInfo info{};
        ASSERT_EQ(c->getParameterInfo(i, &info), kResultOk);
        // VST3 leaves the upper half of the range to the host.
        EXPECT_LT(info.id, 0x80000000u);
        EXPECT_TRUE(ids.insert(info.id).second) << "duplicate id " << info.id;
        // Switches (the bypass, A.Release) are toggles; the rest continuous.
        const std::string title = narrow(info.title);
        // A step count of 1 means two states and 0 means continuous.
        EXPECT_EQ(info.stepCount, title == "Bypass" || title == "A.Release" ? 1 : 0) << title;
        EXPECT_FALSE(narrow(info.title).empty());
        EXPECT_GE(info.defaultNormalizedValue, 0.0);
        EXPECT_LE(info.defaultNormalizedValue, 1.0);
        EXPECT_EQ(info.unitId, 0);
        EXPECT_FALSE((info.flags & ParameterInfo::kCanAutomate) && (info.flags & ParameterInfo::kIsReadOnly));
        if (info.flags & ParameterInfo::kIsBypass) {
            ++bypassCount;
            EXPECT_TRUE(info.flags & ParameterInfo::kCanAutomate);
        }
    }
    EXPECT_EQ(bypassCount, 1);
    EXPECT_EQ(c->getParameterCount(), 5);
    ParameterInfo info{};
    // Here a bad index is answered with kResultFalse, while the buses and the factory answer
    // kInvalidArgument.
    EXPECT_EQ(c->getParameterInfo(c->getParameterCount(), &info), kResultFalse);
    void* mm = nullptr;
    ASSERT_EQ(comp->queryInterface(kIidMidiMapping, &mm), kResultOk);
    ParamID mapped = 0;
    // Controllers up to 127 are MIDI's own, and the numbers above are VST3's additions such as
    // pitch bend. None is mapped to a parameter.
    for (int16 ctl = 0; ctl <= 130; ++ctl)
        EXPECT_EQ(slot<tresult>(mm, 3, int32{0}, int16{0}, ctl, &mapped), kResultFalse);
    static_cast<FUnknown*>(mm)->release();

    // Activation at any sample rate, each with one block.
    for (double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0, 1234.5678,
                        12345.678, 123456.78, 1234567.8}) {
        ASSERT_EQ(p->setupProcessing(rate, 8192), kResultOk) << rate;
        ASSERT_EQ(comp->setActive(true), kResultOk) << rate;
        std::vector<float> a(64, 0.0f), b(64, 0.0f);
        float* io[] = {a.data(), b.data()};
        EXPECT_EQ(p->process(io, 2, io, 2, 64), kResultOk) << rate;
        // The rate may change only while the component is inactive, so it is switched off before
        // the next setup.
        ASSERT_EQ(comp->setActive(false), kResultOk) << rate;
    }
}

TEST(Vst3Bundle, ProcessingCallsHostsMake) {
    Loaded l;
    ASSERT_TRUE(l.module);
    HostApplication host;
    auto p = l.instance(host);
    ASSERT_TRUE(p);
    IAudioProcessor* proc = p->processor();
    p->activateDefaultBuses();
    ASSERT_EQ(p->setupProcessing(44100.0, 8192), kResultOk);
    ASSERT_EQ(p->setActive(true), kResultOk);
    // The result is not checked here or at the end, since a plug-in may leave this call
    // unimplemented.
    proc->setProcessing(true);

    // Flushes: no buffers at all; a queue without points, also under the id of no parameter.
    for (ParamID queueId : {ParamID{0}, kNoParamId}) {
        ParameterChanges changes;
        changes.addParameterData(&queueId, nullptr);
        ProcessData data{};
        data.inputParameterChanges = &changes;
        EXPECT_EQ(proc->process(&data), kResultOk);
    }
    ProcessSetup again{kRealtime, kSample32, 8192, 44100.0};
    // A setup while active breaks the host's side of the contract, so its result is left open.
    // Processing must still work afterwards.
    proc->setupProcessing(&again);
    AudioBusBuffers none[1] = {};
    ProcessData data{};
    // The bus pointers are set but the bus counts stay 0, so the plug-in must go by the counts and
    // not by the pointers.
    data.inputs = data.outputs = none;
    EXPECT_EQ(proc->process(&data), kResultOk);

    // Silence flags and variable block sizes, 0 to 8191 frames, on another thread.
    std::thread audio([&] {
        std::vector<float> a(8192, 0.0f), b(8192, 0.0f), c(8192), d(8192);
        float* in[] = {a.data(), b.data()};
        float* out[] = {c.data(), d.data()};
        AudioBusBuffers inBus{2, 3, {in}}, outBus{2, 3, {out}};
        ProcessData block{};
        block.numInputs = block.numOutputs = 1;
        block.inputs = &inBus;
        block.outputs = &outBus;
        std::mt19937 rng(3);
        for (int i = 0; i < 2000; ++i) {
            // The first 20 blocks take random sizes from 0 to 8191, which fit the 8192-sample
            // buffers and the announced maximum. The rest use 64.
            block.numSamples = i < 20 ? static_cast<int32>(rng() % 8192) : 64;
            // One bit for each channel, running through the four combinations. The input is zero
            // throughout, so a set bit is true each time.
            inBus.silenceFlags = static_cast<uint64>(i & 3);
            // A failed assertion returns from this function only, so the thread ends normally and
            // can still be joined.
            ASSERT_EQ(proc->process(&block), kResultOk) << i;
        }
    });
    // The thread has to finish before the arrangement is changed below, because that deactivates
    // the plug-in it is calling.
    audio.join();

    // Mono and stereo arrangements, then blocks in each.
    for (SpeakerArrangement arr : {SpeakerArr::kStereo, SpeakerArr::kMono}) {
        // An arrangement can be changed only while inactive, and the new layout then needs a fresh
        // setup and activation before blocks run.
        ASSERT_EQ(p->setActive(false), kResultOk);
        SpeakerArrangement in = arr, out = arr;
        EXPECT_EQ(proc->setBusArrangements(&in, 1, &out, 1), kResultTrue);
        SpeakerArrangement now = 0;
        ASSERT_EQ(proc->getBusArrangement(kOutput, 0, &now), kResultTrue);
        EXPECT_EQ(now, arr);
        ASSERT_EQ(p->setupProcessing(44100.0, 8192), kResultOk);
        ASSERT_EQ(p->setActive(true), kResultOk);
        // 2 for stereo and 1 for mono, where only the first pointer in io is passed on as a
        // channel.
        int32 ch = std::popcount(arr);
        std::vector<float> a(64, 0.25f), b(64, 0.25f);
        float* io[] = {a.data(), b.data()};
        EXPECT_EQ(p->process(io, ch, io, ch, 64), kResultOk);
    }
    proc->setProcessing(false);
}

}  // namespace
