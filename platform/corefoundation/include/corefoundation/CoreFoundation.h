// Everything of the Core Foundation stand-in.
#pragma once

#include "corefoundation/CFArray.h"
#include "corefoundation/CFBase.h"
#include "corefoundation/CFData.h"
#include "corefoundation/CFDate.h"
#include "corefoundation/CFDictionary.h"
#include "corefoundation/CFError.h"
#include "corefoundation/CFNumber.h"
#include "corefoundation/CFPropertyList.h"
#include "corefoundation/CFRunLoop.h"
#include "corefoundation/CFString.h"
#include "corefoundation/CFURL.h"
