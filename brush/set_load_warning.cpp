/*
 * Builds one of three warnings from the string table into a 512-byte buffer with snprintf; the
 * first two are shown and answer true, and the third is a yes/no question whose answer decides the
 * return.
 */
#include "brush/set_load_warning.h"

#include <cstdio>

#include "platform/message_box.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace setFiles {

bool takePartialLoad(int partialId, const std::string& setName, int64_t declared, int64_t records, int64_t loaded,
                     bool broken, bool replacing)
{
    char buf[512];
    // The file held all its records but some items were lost, so the message gets the missing
    // count: declared 10 and loaded 7 gives 3.
    if (!broken && records >= declared) {
        std::snprintf(buf, sizeof buf, zbRes::loadStr(partialId), int(declared - loaded), setName.c_str());
        zbConfig::showWarning(buf);
        return true;
    }
    if (!replacing) {
        std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_SET_FILE_DAMAGED), setName.c_str(), int(loaded));
        zbConfig::showWarning(buf);
        return true;
    }
    std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_SET_FILE_DAMAGED_REPLACE), setName.c_str(), int(loaded),
                  setName.c_str());
    return zbConfig::confirmDlg(buf, platform::mbYesNo) == platform::mrYes;
}

}  // namespace setFiles
