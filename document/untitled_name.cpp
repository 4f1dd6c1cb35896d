/*
 * Each call raises the shared counter first, so the first name gets 1, then formats it with the
 * loaded resource string.
 */
#include "document/untitled_name.h"

#include <cstdint>
#include <cstdio>

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace untitledName {

namespace {
int32_t g_untitled = 0;
}

std::string next()
{
    ++g_untitled;
    char buf[64];
    std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_DW_UNTITLED), int(g_untitled));
    return buf;
}

}  // namespace untitledName
