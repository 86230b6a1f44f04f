// The Audio Component calls a host uses to find, open and close units; over the same registry as
// the Component Manager, so a component registered there is found here.
#pragma once

#include "audiotoolbox/Components.h"
#include "corefoundation/CFString.h"

CF_EXTERN_C_BEGIN

typedef Component AudioComponent;
typedef ComponentInstance AudioComponentInstance;
typedef ComponentDescription AudioComponentDescription;

CF_EXPORT AudioComponent AudioComponentFindNext(AudioComponent inComponent,
                                                const AudioComponentDescription* inDesc);
CF_EXPORT UInt32 AudioComponentCount(const AudioComponentDescription* inDesc);
CF_EXPORT OSStatus AudioComponentGetDescription(AudioComponent inComponent,
                                                AudioComponentDescription* outDesc);
// The registered name; the caller releases it.
CF_EXPORT OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName);
// Returns the component's full open result (an OSStatus, where OpenAComponent has only an OSErr).
CF_EXPORT OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance);
CF_EXPORT OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance);
CF_EXPORT AudioComponent AudioComponentInstanceGetComponent(AudioComponentInstance inInstance);
CF_EXPORT Boolean AudioComponentInstanceCanDo(AudioComponentInstance inInstance, SInt16 inSelectorID);

CF_EXTERN_C_END
