// Umbrella header of the Core Graphics stand-in.
#pragma once

#include "coregraphics/CGBase.h"
#include "coregraphics/CGGeometry.h"
#include "coregraphics/CGAffineTransform.h"
#include "coregraphics/CGColorSpace.h"
#include "coregraphics/CGDataProvider.h"
#include "coregraphics/CGImage.h"
#include "coregraphics/CGContext.h"
#include "coregraphics/CGBitmapContext.h"
