/*
 * Runs the shared registry cases against the in-memory store, then checks TRegistry itself. A
 * read-only store makes each typed write report false, while opening with create still succeeds.
 * Opening a missing key without create fails and leaves the path empty. A key lists only its own
 * value names and its direct subkeys.
 */
#include <gtest/gtest.h>

#include "platform/fakes.h"
#include "tests/platform/registry_cases.h"

namespace {

TEST(Registry, TypedValuesRoundTrip) { registrycases::typedValuesRoundTrip(std::make_shared<platform::MemoryRegistryStore>()); }

TEST(Registry, MissingAndWronglyTypedValuesReadAsTheDefault)
{
    registrycases::missingAndWronglyTypedValues(std::make_shared<platform::MemoryRegistryStore>());
}

TEST(Registry, WritesToAStoreThatCannotBeWrittenReportFalse)
{
    auto store = std::make_shared<platform::MemoryRegistryStore>();
    store->readOnly = true;
    platform::Scoped use(store);
    platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Tamblewick\\Lorvane5", true));
    EXPECT_FALSE(zBType::regWriteInteger(reg, "a", 1));
    EXPECT_FALSE(zBType::regWriteBool(reg, "b", true));
    EXPECT_FALSE(zBType::regWriteFloat(reg, "c", 1.0f));
    EXPECT_FALSE(zBType::regWriteString(reg, "d", "x"));
    // A key opened without creation must exist.
    platform::TRegistry other;
    EXPECT_FALSE(other.OpenKey("\\Software\\Nobody", false));
    EXPECT_EQ(other.CurrentPath(), "");
}

TEST(Registry, KeyAndValueNames)
{
    auto store = std::make_shared<platform::MemoryRegistryStore>();
    platform::Scoped use(store);
    platform::TRegistry reg;
    // Forward slashes work as separators as well as backslashes.
    ASSERT_TRUE(reg.OpenKey("/A/B", true));
    reg.WriteInteger("v1", 1);
    reg.WriteInteger("v2", 2);
    // C is relative, so it opens /A/B/C, and v3 is written there.
    ASSERT_TRUE(reg.OpenKey("C", true));
    reg.WriteInteger("v3", 3);
    ASSERT_TRUE(reg.OpenKey("/A/B", false));
    // v3 is not listed, because it belongs to the subkey.
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"v1", "v2"}));
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"C"}));
    ASSERT_TRUE(reg.OpenKey("/A", false));
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"B"}));
}

}  // namespace
