// Everything of the Audio Toolbox stand-in.
#pragma once

#include "audiotoolbox/AUComponent.h"
#include "audiotoolbox/AudioComponent.h"
#include "audiotoolbox/AudioUnitProperties.h"
#include "audiotoolbox/AudioUnitUtilities.h"
#include "audiotoolbox/Components.h"
#include "audiotoolbox/CoreAudioTypes.h"
#include "audiotoolbox/HostTime.h"
#include "audiotoolbox/MusicDevice.h"
#include "audiotoolbox/Processes.h"
