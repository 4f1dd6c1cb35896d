/*
 * Looks up strings by id. On first use it builds a pointer view of the generated table sorted by
 * id, then binary-searches that view on each call.
 */
#include "resources/string_table.h"

#include <algorithm>
#include <vector>

namespace zbRes {

namespace {
// Sorted view of the generated table, built on first use.
const std::vector<const StrEntry*>& sortedTable()
{
    static const std::vector<const StrEntry*> sorted = [] {
        std::vector<const StrEntry*> v;
        v.reserve(kStringTableCount);
        for (int i = 0; i < kStringTableCount; ++i) v.push_back(&kStringTable[i]);
        std::sort(v.begin(), v.end(), [](auto a, auto b) { return a->id < b->id; });
        return v;
    }();
    return sorted;
}
}  // namespace

const char* loadStr(int id)
{
    const auto& t = sortedTable();
    auto it = std::lower_bound(t.begin(), t.end(), id, [](const StrEntry* e, int v) { return e->id < v; });
    // An unknown id gives the empty text. When ids are duplicated, which entry wins is not fixed,
    // because std::sort is not stable.
    if (it == t.end() || (*it)->id != id) return "";
    return (*it)->text;
}

std::string loadString(int id) { return loadStr(id); }

}  // namespace zbRes
