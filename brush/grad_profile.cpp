/*
 * Holds the single process-wide profile, built on its first use.
 */
#include "brush/grad_profile.h"

namespace gradProfile {

SGradProfile& profile()
{
    static SGradProfile p;
    return p;
}

}  // namespace gradProfile
