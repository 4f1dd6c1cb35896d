/*
 * Builds the version record, with extFlags and reserved fields zeroed.
 */
#include "recording/app_stat.h"

namespace evAppStat {

SEvAppStat makeAppStat()
{
    SEvAppStat s{};
    s.verMajor = kVerMajor;
    s.verMinor = kVerMinor;
    return s;
}

}  // namespace evAppStat
