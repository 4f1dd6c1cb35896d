/*
 * Keeps the installed profile pointer in a function-local static; get returns it, or a lazily
 * built default store while none is installed.
 */
#include "toolpalette/palette_profile.h"

namespace {

IPaletteProfile*& installed()
{
    static IPaletteProfile* p = nullptr;
    return p;
}

}  // namespace

namespace paletteProfile {

IPaletteProfile& get()
{
    static TPaletteProfileStore defaults;
    IPaletteProfile* p = installed();
    return p ? *p : defaults;
}

void install(IPaletteProfile* p) { installed() = p; }

}  // namespace paletteProfile
