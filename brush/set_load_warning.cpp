#include "brush/set_load_warning.h"

#include <cstdio>

#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace setFiles {

void warnPartialLoad(int partialId, const std::string& setName, int64_t declared, int64_t records, int64_t loaded)
{
    char buf[512];
    if (records >= declared)
        std::snprintf(buf, sizeof buf, zbRes::loadStr(partialId), int(declared - loaded), setName.c_str());
    else
        std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_SET_FILE_DAMAGED), setName.c_str(), int(loaded));
    zbConfig::showWarning(buf);
}

}  // namespace setFiles
