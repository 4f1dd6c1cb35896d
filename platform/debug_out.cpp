/*
 * Sends developer text to a replaceable sink kept in one function-local static, falling back to
 * stderr when no sink is set.
 */
#include "platform/debug_out.h"

#include <cstdio>

namespace exUtils {

namespace {
DebugSink& sink()
{
    static DebugSink s;
    return s;
}
}  // namespace

void debugOut(const char* text)
{
    if (!text) return;
    if (sink()) sink()(text);
    else std::fputs(text, stderr);
}

DebugSink setDebugSink(DebugSink s)
{
    DebugSink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

}  // namespace exUtils
