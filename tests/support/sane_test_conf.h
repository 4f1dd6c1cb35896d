// libsane's `test` backend as the only scanner of a test: a configuration
// folder holding dll.conf and test.conf, named by SANE_CONFIG_DIR. The files
// are read at each sane_init, but the folder's name only once per process, so
// every call writes into the same folder. The defaults give 20 x 10 pixels
// (0.4 x 0.2 inch at 50 dpi) of solid black grey; opts override them.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace testsupport {

inline void configureSaneTest(const std::map<std::string, std::string>& opts, bool withBackend = true)
{
    static const std::string dir = makeTempDir("sane_conf");
    // The backend keeps a few buffers past sane_exit; held loaded, its leaks
    // have names that tests/support/lsan.supp can match.
    static void* const keepLoaded = [] {
        for (const char* lib : {"/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", "/usr/lib64/sane/libsane-test.so.1",
                                "/usr/lib/sane/libsane-test.so.1"})
            if (void* h = dlopen(lib, RTLD_LAZY | RTLD_NODELETE)) return h;
        return static_cast<void*>(nullptr);
    }();
    (void)keepLoaded;
    std::ofstream(dir + "/dll.conf") << (withBackend ? "test\n" : "");
    std::map<std::string, std::string> all = {
        {"number_of_devices", "2"},
        {"mode", "Gray"},
        {"depth", "8"},
        {"hand-scanner", "false"},
        {"three-pass", "false"},
        {"resolution", "50"},
        {"test-picture", "\"Solid black\""},
        {"read-limit", "false"},
        {"read-status-code", "\"Default\""},
        {"tl_x", "0"},
        {"tl_y", "0"},
        {"br_x", "10.2"},
        {"br_y", "5.1"},
    };
    for (const auto& [k, v] : opts) all[k] = v;
    std::ofstream conf(dir + "/test.conf");
    for (const auto& [k, v] : all) conf << k << " " << v << "\n";
    ::setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
}

}  // namespace testsupport
