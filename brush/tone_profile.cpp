/*
 * Holds the one process-wide SToneProfile, created on first use.
 */
#include "brush/tone_profile.h"

namespace toneProfile {

SToneProfile& profile()
{
    static SToneProfile p;
    return p;
}

}  // namespace toneProfile
