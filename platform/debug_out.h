// Debugger output: one English line for developers (allocation failures and
// the like). Goes to stderr unless a test installs a sink.
#pragma once

#include <functional>
#include <string>

namespace exUtils {

void debugOut(const char* text);

// Replaces the sink (nullptr restores stderr). Returns the previous sink.
using DebugSink = std::function<void(const std::string&)>;
DebugSink setDebugSink(DebugSink sink);

}  // namespace exUtils

namespace vclUtil {
// Marks places that must not be reached; does nothing.
inline void debugTrap() {}
}  // namespace vclUtil
