/*
 * Holds the installed settings source; get answers defaults while none is installed.
 */
#include "docwindow/tool_settings.h"

namespace toolSettings {

namespace {
TSource g_source = nullptr;
}  // namespace

void install(TSource source) { g_source = source; }

SToolSettings get() { return g_source ? g_source() : SToolSettings{}; }

}  // namespace toolSettings
