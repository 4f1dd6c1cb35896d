// Untitled document names: one count shared by every new window and by
// the canvases that replayed old streams create.
#pragma once

#include <string>

namespace untitledName {

// "名称未設定 %d" with the next untitled number.
std::string next();

}  // namespace untitledName
