// The Component Manager: registered components, their instances and per-instance storage, and
// the dispatch of requests to a component's entry point.
#pragma once

#include "corefoundation/CFBase.h"

CF_EXTERN_C_BEGIN

typedef struct ComponentRecord* Component;
// An instance is an identifier, not a pointer: a closed one is recognised and refused.
typedef struct ComponentInstanceRecord* ComponentInstance;
typedef SInt32 ComponentResult;

typedef struct ComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
} ComponentDescription;

enum { kSmallestArray = 1 };

// One request. The arguments occupy one long slot each, last argument first, and the instance the
// request is for follows them: params[0 .. n-1] are the arguments (n = paramSize / sizeof(long)),
// params[n] is the instance. A variable-length record.
typedef struct ComponentParameters {
    UInt8 flags;
    UInt8 paramSize;
    SInt16 what;
    UInt32 padding;
    long params[kSmallestArray];
} ComponentParameters;

typedef ComponentResult (*ComponentRoutineProcPtr)(ComponentParameters* cp, Handle componentStorage);
typedef ComponentRoutineProcPtr ComponentRoutineUPP;

// Selectors every component answers.
enum {
    kComponentOpenSelect = -1,
    kComponentCloseSelect = -2,
    kComponentCanDoSelect = -3,
    kComponentVersionSelect = -4,
    kComponentRegisterSelect = -5,
    kComponentTargetSelect = -6,
    kComponentUnregisterSelect = -7,
};

enum {
    invalidComponentID = -3000,
    validInstancesExist = -3001,
    badComponentInstance = (SInt32)0x80008001,
    badComponentSelector = (SInt32)0x80008002,
};

// componentName, when given, is a handle to a Pascal string (length byte, then the text).
// componentInfo and componentIcon are ignored; global must be 0.
CF_EXPORT Component RegisterComponent(ComponentDescription* cd, ComponentRoutineUPP componentEntryPoint,
                                      SInt16 global, Handle componentName, Handle componentInfo,
                                      Handle componentIcon);
// validInstancesExist while an instance of it is open.
CF_EXPORT OSErr UnregisterComponent(Component aComponent);
// Zero fields of the description match anything; flags are compared under the mask.
CF_EXPORT Component FindNextComponent(Component aComponent, ComponentDescription* looking);
CF_EXPORT long CountComponents(ComponentDescription* looking);
// Fills the description; the handles are ignored.
CF_EXPORT OSErr GetComponentInfo(Component aComponent, ComponentDescription* cd, Handle componentName,
                                 Handle componentInfo, Handle componentIcon);

// Makes an instance and sends it the open request; a failed open leaves no instance.
CF_EXPORT OSErr OpenAComponent(Component aComponent, ComponentInstance* ci);
CF_EXPORT ComponentInstance OpenComponent(Component aComponent);
// Sends the close request, then forgets the instance whatever the component answered.
CF_EXPORT OSErr CloseComponent(ComponentInstance aComponentInstance);

CF_EXPORT Handle GetComponentInstanceStorage(ComponentInstance aComponentInstance);
CF_EXPORT void SetComponentInstanceStorage(ComponentInstance aComponentInstance, Handle theStorage);

// Hands the request to the entry point of the instance it names, with the instance's storage.
// A closed or unknown instance gives badComponentInstance. No lock is taken, so render calls may
// use it; exceptions are the entry point's to catch.
CF_EXPORT ComponentResult CallComponentDispatch(ComponentParameters* cp);
CF_EXPORT long GetComponentVersion(ComponentInstance aComponentInstance);
CF_EXPORT long ComponentFunctionImplemented(ComponentInstance ci, SInt16 ftnNumber);

CF_EXTERN_C_END
