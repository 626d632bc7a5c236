#pragma once

#include "utilities/BrandColor.h"

// The brand's named colours. Views take colours from here by name, so a change
// of palette is made in one place.
class AppColors
{
public:
    static const BrandColor& accent();       // magenta
    static const BrandColor& vibrant();      // fuchsia
    static const BrandColor& accentPurple(); // purple
    static const BrandColor& accentWarm();   // orange
};
