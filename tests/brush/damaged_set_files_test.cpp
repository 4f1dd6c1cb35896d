// A set file cut short, for every kind of set: the same message with the
// number of items read; a replacing load asks first and No keeps the set as
// it was; an appending load adds what was read and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "brush/grad_mngr.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "brush/tone_mngr.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// One kind of set behind a common face: made with its built-in items,
// saved, with its last item deleted, loaded, counted.
struct SKind {
    const char* name;  // as the messages name it
    const char* ext;
    std::function<std::shared_ptr<void>()> make;
    std::function<bool(void*, const std::string&)> save;
    std::function<void(void*)> dropLast;
    std::function<bool(void*, const std::string&, bool)> load;
    std::function<int(void*)> count;
    int fillsIn;  // items a replacing load adds of its own (the brushes' missing kinds)
};

template <class M>
std::shared_ptr<void> made(std::function<void(M&)> f)
{
    auto m = std::make_shared<M>();
    f(*m);
    return m;
}

const SKind kKinds[] = {
    {"ブラシ集", ".pmt", [] { return made<CPenMethodMngr>([](CPenMethodMngr& m) { m.makeDefault(); }); },
     [](void* m, const std::string& p) { return static_cast<CPenMethodMngr*>(m)->save(p); },
     [](void* m) { static_cast<CPenMethodMngr*>(m)->deleteMethod(static_cast<CPenMethodMngr*>(m)->Count() - 1); },
     [](void* m, const std::string& p, bool a) { return static_cast<CPenMethodMngr*>(m)->load(p, a); },
     [](void* m) { return int(static_cast<CPenMethodMngr*>(m)->Count()); }, 1},
    {"ペン先集", ".psh", [] { return made<CPenShapeMngr>([](CPenShapeMngr& m) { m.makeDefault(); }); },
     [](void* m, const std::string& p) { return static_cast<CPenShapeMngr*>(m)->save(p); },
     [](void* m) { static_cast<CPenShapeMngr*>(m)->deleteShape(static_cast<CPenShapeMngr*>(m)->Count() - 1); },
     [](void* m, const std::string& p, bool a) { return static_cast<CPenShapeMngr*>(m)->load(p, a); },
     [](void* m) { return int(static_cast<CPenShapeMngr*>(m)->Count()); }, 0},
    {"パレット", ".lpl", [] { return made<TSwatchMngr>([](TSwatchMngr& m) { m.MakeDefault(); }); },
     [](void* m, const std::string& p) { return static_cast<TSwatchMngr*>(m)->Save(p); },
     [](void* m) { static_cast<TSwatchMngr*>(m)->DeleteItem(static_cast<TSwatchMngr*>(m)->GetItemCount() - 1); },
     [](void* m, const std::string& p, bool a) { return static_cast<TSwatchMngr*>(m)->Load(p, a); },
     [](void* m) { return int(static_cast<TSwatchMngr*>(m)->GetItemCount()); }, 0},
    {"グラデーション集", ".lgs",
     [] {
         auto m = std::make_shared<CGradMngr>(false);
         m->makeDefault();
         return std::shared_ptr<void>(m);
     },
     [](void* m, const std::string& p) { return static_cast<CGradMngr*>(m)->save(p); },
     [](void* m) { static_cast<CGradMngr*>(m)->deleteGrad(static_cast<CGradMngr*>(m)->Count() - 1); },
     [](void* m, const std::string& p, bool a) { return static_cast<CGradMngr*>(m)->load(p, a); },
     [](void* m) { return int(static_cast<CGradMngr*>(m)->Count()); }, 0},
    {"トーン集", ".lts", [] { return made<CToneMngr>([](CToneMngr& m) { m.makeDefault(); }); },
     [](void* m, const std::string& p) { return static_cast<CToneMngr*>(m)->save(p); },
     [](void* m) { static_cast<CToneMngr*>(m)->deletePattern(static_cast<CToneMngr*>(m)->Count() - 1); },
     [](void* m, const std::string& p, bool a) { return static_cast<CToneMngr*>(m)->load(p, a); },
     [](void* m) { return int(static_cast<CToneMngr*>(m)->Count()); }, 0},
};

struct DamagedSetFiles : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    std::string dir = testsupport::makeTempDir("damaged_set_files");

    // The kind's built-in set saved, then cut two bytes into its last item
    // (where the same set without that item ends). n: the items it declares.
    std::string cutFile(const SKind& k, int& n)
    {
        auto m = k.make();
        n = k.count(m.get());
        const std::string full = dir + "/full" + k.ext, shorter = dir + "/shorter" + k.ext;
        EXPECT_TRUE(k.save(m.get(), full));
        k.dropLast(m.get());
        EXPECT_TRUE(k.save(m.get(), shorter));
        const std::string cut = dir + "/cut" + k.ext;
        fs::copy_file(full, cut, fs::copy_options::overwrite_existing);
        fs::resize_file(cut, fs::file_size(shorter) + 2);
        return cut;
    }
};

TEST_F(DamagedSetFiles, EveryKindSaysHowManyWereReadAndAsksBeforeReplacing)
{
    for (const SKind& k : kKinds) {
        SCOPED_TRACE(k.name);
        int n = 0;
        const std::string cut = cutFile(k, n);
        ASSERT_GE(n, 2);
        const std::string damaged =
            std::string(k.name) + "のファイルが壊れています！読み込めたのは" + std::to_string(n - 1) + "個です。";

        // Replacing, declined: the set stays, nothing more is said.
        auto set = k.make();
        boxes->shown.clear();
        boxes->answer = platform::mrNo;
        EXPECT_FALSE(k.load(set.get(), cut, false));
        EXPECT_EQ(k.count(set.get()), n);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].kind, platform::FakeMessageBoxes::Shown::Confirm);
        EXPECT_EQ(boxes->shown[0].text, damaged + "\r読み込めた" + k.name + "で置き換えますか？");

        // Replacing, accepted: what was read.
        boxes->shown.clear();
        boxes->answer = platform::mrYes;
        EXPECT_TRUE(k.load(set.get(), cut, false));
        EXPECT_EQ(k.count(set.get()), n - 1 + k.fillsIn);
        EXPECT_EQ(boxes->shown.size(), 1u);

        // Appending: added, and said without a question.
        auto more = k.make();
        boxes->shown.clear();
        EXPECT_TRUE(k.load(more.get(), cut, true));
        EXPECT_EQ(k.count(more.get()), n + n - 1);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].kind, platform::FakeMessageBoxes::Shown::Warning);
        EXPECT_EQ(boxes->shown[0].text, damaged);
    }
}

}  // namespace
