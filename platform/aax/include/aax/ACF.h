// The component framework under AAX as far as our stand-in needs it: the unknown interface through
// which host and plug-in find each other's services, interface identifiers and result codes.
#pragma once

#include <cstdint>
#include <cstring>

typedef int32_t ACFRESULT;
typedef uint32_t acfUInt32;
typedef uint64_t acfUInt64;

enum : ACFRESULT {
    ACF_OK = 0,
    ACF_FALSE = 1,
    ACF_E_NOTIMPL = static_cast<ACFRESULT>(0x80004001u),
    ACF_E_NOINTERFACE = static_cast<ACFRESULT>(0x80004002u),
    ACF_E_POINTER = static_cast<ACFRESULT>(0x80004003u),
    ACF_E_UNEXPECTED = static_cast<ACFRESULT>(0x8000FFFFu),
    ACF_E_CLASSNOTREG = static_cast<ACFRESULT>(0x80040154u),
    ACF_E_INVALIDARG = static_cast<ACFRESULT>(0x80070057u),
};

struct acfUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef acfUID acfIID;
typedef acfUID acfCLSID;

inline bool operator==(const acfUID& a, const acfUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reference-counted base of every object that crosses between host and plug-in.
class IACFUnknown {
public:
    virtual ACFRESULT QueryInterface(const acfIID& iid, void** ppOut) = 0;
    virtual acfUInt32 AddRef() = 0;
    virtual acfUInt32 Release() = 0;

protected:
    virtual ~IACFUnknown() {}
};

// What the host's unknown answers in this stand-in. Each identifier yields a pointer to the
// interface of the same name (AAX_IController*, AAX_ICollection*, ...), not an IACFUnknown.
extern const acfIID IID_IAAXControllerV1;
extern const acfIID IID_IAAXAutomationDelegateV1;
extern const acfIID IID_IAAXTransportV1;
extern const acfIID IID_IAAXCollectionV1;
extern const acfIID IID_IAAXEffectParametersV1;
extern const acfIID IID_IAAXViewContainerV1;

// Asks an unknown for an interface; null when it is null or does not answer.
template <class T>
T* AAX_QueryInterface(IACFUnknown* unknown, const acfIID& iid) {
    void* out = nullptr;
    if (unknown == nullptr || unknown->QueryInterface(iid, &out) != ACF_OK) return nullptr;
    return static_cast<T*>(out);
}
