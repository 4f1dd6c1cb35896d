// Typed settings reads and writes, run against any settings store (the
// in-memory one and the INI file).
#pragma once

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/registry_store.h"
#include "platform/scoped_install.h"
#include "raster/zb_type.h"

namespace registrycases {

inline void typedValuesRoundTrip(std::shared_ptr<platform::IRegistryStore> store)
{
    // Works with whatever store is passed in, installed for this call; TRegistry goes through the
    // installed store.
    platform::Scoped use(store);
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kProgramRegistryKey, true));
    // Paths are kept with forward slashes and no leading separator.
    EXPECT_EQ(reg.CurrentPath(), "Software/Tamblewick/Lorvane5");
    ASSERT_TRUE(reg.OpenKey("penSetting\\mode1", true));  // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software/Tamblewick/Lorvane5/penSetting/mode1");

    EXPECT_TRUE(zBType::regWriteInteger(reg, "radius", -1234));
    EXPECT_TRUE(zBType::regWriteBool(reg, "antiAlias", true));
    EXPECT_TRUE(zBType::regWriteFloat(reg, "gamma", 0.1f));
    // The string has non-ASCII text and a comma. The record below has a zero byte, 0xFF, '@' and a
    // newline. A store must carry all of them through to get them back.
    EXPECT_TRUE(zBType::regWriteString(reg, "name", "鉛筆, 2"));
    // The colour is above INT32_MAX, so it needs the unsigned variant.
    EXPECT_TRUE(zBType::regWriteIntegerVar(reg, "color", uint32_t(0xFF8040C0)));
    const uint8_t rec[5] = {0, 1, 0xFF, '@', '\n'};
    EXPECT_TRUE(reg.WriteBinaryData("rec", rec, sizeof rec));
    // The key is closed, and a second TRegistry reopens it by absolute path, leading backslash
    // included.
    reg.CloseKey();

    platform::TRegistry again;
    ASSERT_TRUE(again.OpenKey("\\Software\\Tamblewick\\Lorvane5\\penSetting\\mode1", false));
    int32_t i = 0;
    bool b = false;
    float f = 0;
    std::string s;
    uint32_t c = 0;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(zBType::regReadInteger(again, "radius", i, 0));
    EXPECT_EQ(i, -1234);
    EXPECT_TRUE(zBType::regReadBool(again, "antiAlias", b, false));
    EXPECT_TRUE(b);
    EXPECT_TRUE(zBType::regReadFloat(again, "gamma", f, 0));
    // The float must come back exactly, not just close.
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(zBType::regReadString(again, "name", s, ""));
    EXPECT_EQ(s, "鉛筆, 2");
    EXPECT_TRUE(zBType::regReadIntegerVar(again, "color", c, 0u));
    EXPECT_EQ(c, 0xFF8040C0u);
    EXPECT_TRUE(again.ReadBinaryData("rec", bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(rec, rec + sizeof rec));

    EXPECT_TRUE(again.KeyExists("\\Software\\Tamblewick"));
    // Opening without create fails for a missing key.
    EXPECT_FALSE(again.OpenKey("\\Software\\Tamblewick\\Other", false));
    // Deleting penSetting removes mode1 beneath it too.
    EXPECT_TRUE(again.DeleteKey("\\Software\\Tamblewick\\Lorvane5\\penSetting"));
    EXPECT_FALSE(again.KeyExists("\\Software\\Tamblewick\\Lorvane5\\penSetting\\mode1"));
}

// Missing values and values stored in another form read as the default and
// answer false.
inline void missingAndWronglyTypedValues(std::shared_ptr<platform::IRegistryStore> store)
{
    using platform::RegValue;
    const std::string key = "Software/Tamblewick/Lorvane5/test";
    auto text = [&](const char* name, const char* v) {
        // Values go straight to the store as text, past TRegistry, to make forms its typed writers
        // would not. flush then writes them before they are read.
        ASSERT_TRUE(store->writeValue(key, name, {RegValue::Kind::Text, v}));
    };
    text("word", "abc");
    text("fraction", "1.5");
    text("big", "2147483648");
    text("spaced", " 5");
    text("empty", "");
    text("huge", "1e999");
    text("notnum", "nan");
    text("infinite", "inf");
    text("floatmax", "1e300");  // a double, but not a single
    ASSERT_TRUE(store->writeValue(key, "bin", {RegValue::Kind::Binary, std::string("\x01\x02", 2)}));
    store->flush();

    platform::Scoped use(store);
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\" + key, false));
    // None of these is an int32 or a bool: 2147483648 is one past INT32_MAX, " 5" has a leading
    // space, and text cannot stand in for binary. Starting i at 1 and b at false shows the default
    // is assigned on failure.
    for (const char* name : {"missing", "word", "fraction", "big", "spaced", "empty", "bin"}) {
        int32_t i = 1;
        EXPECT_FALSE(zBType::regReadInteger(reg, name, i, 77)) << name;
        EXPECT_EQ(i, 77) << name;
        bool b = false;
        EXPECT_FALSE(zBType::regReadBool(reg, name, b, true)) << name;
        EXPECT_TRUE(b) << name;
    }
    // For floats, 1e999 overflows, nan and inf are refused, and 1e300 fits a double but not a
    // float.
    for (const char* name : {"missing", "word", "huge", "notnum", "infinite", "floatmax", "bin", "empty"}) {
        float f = 1;
        EXPECT_FALSE(zBType::regReadFloat(reg, name, f, 2.5f)) << name;
        EXPECT_EQ(f, 2.5f) << name;
    }
    std::string s = "x";
    EXPECT_FALSE(zBType::regReadString(reg, "bin", s, "def"));
    EXPECT_EQ(s, "def");
    EXPECT_FALSE(zBType::regReadString(reg, "missing", s, "def2"));
    EXPECT_EQ(s, "def2");
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(reg.ReadBinaryData("word", bytes));
    float f = 0;
    // The same 1.5 that fails as an integer reads as a float.
    EXPECT_TRUE(zBType::regReadFloat(reg, "fraction", f, 0));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(reg.ValueExists("word"));
    EXPECT_FALSE(reg.ValueExists("missing"));
    EXPECT_TRUE(reg.DeleteValue("word"));
    EXPECT_FALSE(reg.ValueExists("word"));
    // NaN is refused on write, and a name holding a slash is not a single value name.
    EXPECT_FALSE(zBType::regWriteFloat(reg, "nan", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(zBType::regWriteInteger(reg, "a/b", 1));  // not a single name
}

}  // namespace registrycases
