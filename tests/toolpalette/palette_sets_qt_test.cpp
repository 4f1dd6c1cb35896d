// The palette's preset sets: the defaults it loads at creation (a damaged
// file gives its message and the built-in set), and each set modified from
// its view's menu, saved at exit after the question, reopened and saved
// again to the same bytes.
// The gradient headers name a member "slots": they come before Qt's.
#include "brush/color_slot_group.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "brush/grad_mngr.h"
#include "brush/grad_profile.h"
#include "brush/pen_method.h"
#include "brush/pen_shape_mngr.h"
#include "brush/swatch_mngr.h"
#include "brush/swatch_services.h"
#include "brush/tone_mngr.h"
#include "brush/tone_profile.h"
#include "controls/appearance_manager.h"
#include "controls/glyph_manager.h"
#include "controls/preset_lists.h"
#include "controls/preset_popup.h"
#include "document/paper_services.h"
#include "brush/pen_setting.h"
#include "platform/fakes.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/registry_store.h"
#include "platform/scoped_install.h"
#include "toolpalette/palette_menus.h"
#include "toolpalette/tool_form.h"

namespace fs = std::filesystem;

namespace {

struct BrushProfile : IBrushSetProfile {
    std::string file, path;
    std::string brushFile() const override { return file; }
    void setBrushFile(const std::string& v) override { file = v; }
    std::string penPath() const override { return path; }
    void setPenPath(const std::string& v) override { path = v; }
    std::string presetPath() const override { return {}; }
    std::string appPath() const override { return {}; }
};

struct NibProfile : INibSetProfile {
    std::string file, path;
    std::string nibFile() const override { return file; }
    void setNibFile(const std::string& v) override { file = v; }
    std::string penPath() const override { return path; }
    void setPenPath(const std::string& v) override { path = v; }
    std::string presetPath() const override { return {}; }
    std::string appPath() const override { return {}; }
};

std::string bytes(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct PaletteSets : ::testing::Test {
    static void SetUpTestSuite()
    {
        Appearance::initAppearance();
        initGlyphManager();
    }
    static void TearDownTestSuite()
    {
        finalGlyphManager();
        Appearance::finalAppearance();
    }

    fs::path dir = fs::temp_directory_path() / "lorvane_palette_sets_test";
    TPaletteProfileStore store;
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    std::shared_ptr<Swatch::MemorySwatchServices> swatches = std::make_shared<Swatch::MemorySwatchServices>();
    platform::Scoped<Swatch::ISwatchServices> useSwatches{swatches};
    BrushProfile brushes;
    NibProfile nibs;
    SToneProfile oldTones = toneProfile::profile();
    SGradProfile oldGrads = gradProfile::profile();
    std::unique_ptr<TToolForm> form;
    // What the palette's set dialogs answer next.
    std::string answer;

    PaletteSets()
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        paletteProfile::install(&store);
        penMtdMngr::setProfile(&brushes);
        penShpMngr::setProfile(&nibs);
        toneProfile::profile() = SToneProfile{};
        gradProfile::profile() = SGradProfile{};
    }
    ~PaletteSets() override
    {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        penMtdMngr::setProfile(nullptr);
        penShpMngr::setProfile(nullptr);
        toneProfile::profile() = oldTones;
        gradProfile::profile() = oldGrads;
        paletteProfile::install(nullptr);
        fs::remove_all(dir);
    }
    void makeForm()
    {
        form = std::make_unique<TToolForm>();
        form->SetPlayMode(false);
        form->SetFileDialog = [this](std::string& path, TOpenFilterType) {
            path = answer;
            return !answer.empty();
        };
        form->SaveDialog = form->SetFileDialog;
    }
    // Each default file holds damaged bytes where the sets look first.
    void damageDefaults()
    {
        const std::string junk = "not a preset set\x01\x02\x03";
        for (const char* n : {"default.pmt", "default.psh", "default.lpl", "default.lgs", "default.lts"})
            std::ofstream(dir / n, std::ios::binary) << junk;
        brushes.file = (dir / "default.pmt").string();
        nibs.file = (dir / "default.psh").string();
        swatches->file = (dir / "default.lpl").string();
        gradProfile::profile().gradFile = (dir / "default.lgs").string();
        toneProfile::profile().toneFile = (dir / "default.lts").string();
    }
    int warnings() const
    {
        int n = 0;
        for (const auto& s : boxes->shown) n += s.kind == platform::FakeMessageBoxes::Shown::Warning;
        return n;
    }
    // A menu as the user opens it, then one of its items.
    static void choose(QMenu* m, QAction* a)
    {
        Q_EMIT m->aboutToShow();
        ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();
        a->trigger();
    }
};

struct SBuiltIn {
    int brushes, nibs, swatches, grads, tones;
};

SBuiltIn builtInCounts()
{
    CPenMethodMngr b;
    b.makeDefault();
    CPenShapeMngr n;
    n.makeDefault();
    TSwatchMngr s;
    s.MakeDefault();
    CGradMngr g(false);
    g.makeDefault();
    CToneMngr t;
    t.makeDefault();
    return {b.Count(), n.Count(), s.GetItemCount(), g.Count(), t.Count()};
}

TEST_F(PaletteSets, MissingOrDamagedDefaultsGiveTheBuiltInSets)
{
    const SBuiltIn want = builtInCounts();
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged files" : "no files");
        boxes->shown.clear();
        if (damaged) damageDefaults();
        makeForm();
        EXPECT_EQ(form->FPenMtdMngr->Count(), want.brushes);
        EXPECT_EQ(form->FPenNibMngr->Count(), want.nibs);
        EXPECT_EQ(form->FSwtMngr->GetItemCount(), want.swatches);
        EXPECT_EQ(form->FGradMngr->Count(), want.grads);
        EXPECT_EQ(form->FToneMngr->Count(), want.tones);
        // Each damaged set says so once; missing ones say nothing.
        EXPECT_EQ(warnings(), damaged ? 5 : 0);
        // The lists show the sets; nothing counts as modified.
        EXPECT_EQ(form->FLstPenMtd->GetItemCount(), want.brushes);
        EXPECT_EQ(form->FLstSwt->GetItemCount(), want.swatches);
        EXPECT_EQ(form->FChkGrad->GetItemCount(), want.grads);
        for (const TPaletteSet& s : form->FSets) EXPECT_FALSE(s.modified());
        form.reset();
    }
}

TEST_F(PaletteSets, ModifiedSavedAtExitReopenedAndSavedToTheSameBytes)
{
    makeForm();
    // The new swatch's colour, as the picker answers.
    const auto oldPick = PresetListHooks::pickColour;
    PresetListHooks::pickColour = [](QWidget*, TColor32& c) {
        c = 0x00336699u;
        return true;
    };
    TPaletteMenus& m = *form->FMenus;
    form->selectToolDetail(tdGradient);
    struct Kind {
        const char* name;
        const char* ext;
        TSetMenu* menu;  // nullptr: the tone set, changed through its list
        std::function<int()> count;
    };
    const Kind kinds[] = {
        {"brushes", ".pmt", &m.Brush, [this] { return form->FPenMtdMngr->Count(); }},
        {"nibs", ".psh", &m.PenNib, [this] { return form->FPenNibMngr->Count(); }},
        {"swatches", ".lpl", &m.Swatch, [this] { return form->FSwtMngr->GetItemCount(); }},
        {"gradients", ".lgs", &m.Option, [this] { return form->FGradMngr->Count(); }},
        {"tones", ".lts", nullptr, [this] { return form->FToneMngr->Count(); }},
    };
    store.PresetSaveAsQuit = 0;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const Kind& k = kinds[i];
        SCOPED_TRACE(k.name);
        // The option menu works on the gradients with the gradient tool; a
        // brush chosen in the brush list took its own tool.
        form->selectToolDetail(tdGradient);
        const int before = k.count();
        // One item more: a copy of the selected one, or a new swatch.
        if (!k.menu) form->FChkTone->DuplicateItem(form->FChkTone, form->FChkTone->GetItemCount(), 0, true);
        else choose(k.menu->menu, k.menu->swatch ? k.menu->New : k.menu->Duplicate);
        EXPECT_EQ(k.count(), before + 1);
        EXPECT_TRUE(form->FSets[i].modified());

        // The file keeps the current item too; a replacing load selects the
        // first, so the first is current when it is saved.
        TzBListView* list = k.menu ? k.menu->list() : form->FChkTone;
        list->SelectItem(0, true);

        // At exit: asked, saved through the dialog.
        boxes->shown.clear();
        boxes->answer = platform::mrYes;
        answer = (dir / (std::string(k.name) + "1" + k.ext)).string();
        EXPECT_TRUE(form->CanClose());
        ASSERT_EQ(boxes->shown.size(), 1u);
        ASSERT_TRUE(fs::exists(answer));

        // Replaced from the file, then saved again: the same bytes.
        const std::string first = answer;
        if (!k.menu) {
            EXPECT_TRUE(form->LoadLTS(first, false));
        } else {
            choose(k.menu->menu, k.menu->Open);
        }
        EXPECT_EQ(k.count(), before + 1);
        answer = (dir / (std::string(k.name) + "2" + k.ext)).string();
        if (!k.menu) EXPECT_TRUE(form->SaveLTS());
        else choose(k.menu->menu, k.menu->Save);
        EXPECT_EQ(bytes(answer), bytes(first));
        EXPECT_FALSE(bytes(first).empty());
    }
    EXPECT_EQ(warnings(), 0);
    PresetListHooks::pickColour = oldPick;
}

TEST_F(PaletteSets, ReplacingSelectsTheFirstItemAppendingKeepsTheCurrentOne)
{
    makeForm();
    const std::string tones = (dir / "t.lts").string(), grads = (dir / "g.lgs").string();
    ASSERT_TRUE(form->SaveLTS(tones));
    ASSERT_TRUE(form->SaveLGS(grads));
    const int nt = form->FToneMngr->Count(), ng = form->FGradMngr->Count();
    ASSERT_GE(nt, 2);
    ASSERT_GE(ng, 3);

    form->FChkTone->SelectItem(1, true);
    EXPECT_TRUE(form->LoadLTS(tones, true));
    EXPECT_EQ(form->FToneMngr->Count(), 2 * nt);
    EXPECT_EQ(form->FChkTone->GetSelectIndex(), 1);
    EXPECT_TRUE(form->LoadLTS(tones, false));
    EXPECT_EQ(form->FToneMngr->Count(), nt);
    EXPECT_EQ(form->FChkTone->GetSelectIndex(), 0);

    form->FChkGrad->SelectItem(2, true);
    // Filters that map through a gradient ask the palette for its current one.
    ASSERT_TRUE(paperServices::paperEnv().tool);
    EXPECT_TRUE(form->FGradMngr->getCurSlotGroup());
    EXPECT_EQ(paperServices::paperEnv().tool->GetGradientSlots(), form->FGradMngr->getCurSlotGroup());
    EXPECT_TRUE(form->LoadLGS(grads, true));
    EXPECT_EQ(form->FChkGrad->GetSelectIndex(), 2);
    EXPECT_TRUE(form->LoadLGS(grads, false));
    EXPECT_EQ(form->FChkGrad->GetSelectIndex(), 0);
    EXPECT_EQ(form->FGradMngr->getCurIndex(), 0);

    // A failed load says so and leaves the set as it was.
    boxes->shown.clear();
    EXPECT_FALSE(form->LoadLTS((dir / "missing.lts").string(), false));
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(form->FToneMngr->Count(), nt);
}

// The pop-ups of the gradient and tone lists load through the palette: an
// append keeps the palette's item, a replace or a revert selects the first
// one, in the palette's list and in the set.
TEST_F(PaletteSets, APopupsReplacingLoadSelectsTheFirstItem)
{
    makeForm();
    form->show();
    struct Kind {
        const char* name;
        TzBListView* list;
        std::function<int()> current;
    };
    const Kind kinds[] = {
        {"g.lgs", form->FChkGrad, [this] { return form->FGradMngr->getCurIndex(); }},
        {"t.lts", form->FChkTone, [this] { return form->FToneMngr->patIdx; }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        TzBListView& l = *k.list;
        auto command = [&](Qt::Key key) {
            if (!l.FPopupForm) {
                const QPoint button(l.width() - 6, l.height() / 2);
                QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, button);
            }
            auto* f = qobject_cast<TPresetPopupForm*>(l.FPopupForm.data());
            ASSERT_TRUE(f);
            QMenu* menu = f->PresetPopupMenu();
            menu->popup(f->mapToGlobal(QPoint(0, 0)));
            QApplication::processEvents();
            QTest::keyClick(menu, key);
            QApplication::processEvents();
        };
        const auto selects = [&](int i) {
            EXPECT_EQ(l.GetSelectIndex(), i);
            EXPECT_EQ(k.current(), i);
        };
        answer = (dir / k.name).string();
        command(Qt::Key_S);
        ASSERT_TRUE(fs::exists(answer));
        if (l.FPopupForm) l.FPopupForm->ClosePopUp();
        QApplication::processEvents();
        l.SelectItem(1, true);
        command(Qt::Key_A);
        selects(1);
        command(Qt::Key_O);
        selects(0);
        if (l.FPopupForm) l.FPopupForm->ClosePopUp();
        QApplication::processEvents();
        l.SelectItem(1, true);
        command(Qt::Key_A);  // the set differs from its file: revert is offered
        command(Qt::Key_V);
        selects(0);
        if (l.FPopupForm) l.FPopupForm->ClosePopUp();
        QApplication::processEvents();
    }
    EXPECT_EQ(warnings(), 0);
}

// The pop-ups of the gradient and tone lists save, append and replace their
// set through the palette's file dialog.
TEST_F(PaletteSets, PopupSetCommandsAskForTheirFile)
{
    makeForm();
    form->show();
    struct Kind {
        const char* name;
        TzBListView* list;
        std::function<int()> count;
    };
    const Kind kinds[] = {
        {"g.lgs", form->FChkGrad, [this] { return form->FGradMngr->Count(); }},
        {"t.lts", form->FChkTone, [this] { return form->FToneMngr->Count(); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        TzBListView& l = *k.list;
        // A command of the pop-up's menu, picked by its key.
        auto command = [&](Qt::Key key) {
            if (!l.FPopupForm) {
                const QPoint button(l.width() - 6, l.height() / 2);
                ASSERT_EQ(l.GetHitArea(button.x(), button.y()), haDropButton);
                QTest::mouseClick(&l, Qt::LeftButton, Qt::NoModifier, button);
            }
            auto* f = qobject_cast<TPresetPopupForm*>(l.FPopupForm.data());
            ASSERT_TRUE(f);
            QMenu* menu = f->PresetPopupMenu();
            menu->popup(f->mapToGlobal(QPoint(0, 0)));
            QApplication::processEvents();
            QTest::keyClick(menu, key);
            QApplication::processEvents();
        };
        const int n = k.count();
        answer = (dir / k.name).string();
        command(Qt::Key_S);
        ASSERT_TRUE(fs::exists(answer)) << "saved";
        command(Qt::Key_A);
        EXPECT_EQ(k.count(), 2 * n) << "appended";
        command(Qt::Key_O);
        EXPECT_EQ(k.count(), n) << "replaced";
        // The real dialogs start in the folder of the set's last file; the
        // save dialog proposes that file's name.
        const auto hook = form->SetFileDialog;
        form->SetFileDialog = nullptr;
        for (const Qt::Key key : {Qt::Key_O, Qt::Key_S}) {
            QString folder, name;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* d = dynamic_cast<platform::CPrevFileDialog*>(QApplication::activeModalWidget());
                if (!d || !d->isVisible()) return;
                poll.stop();
                folder = d->directory().absolutePath();
                name = d->nameText();
                d->reject();
            });
            poll.start(10);
            command(key);
            poll.stop();
            EXPECT_EQ(folder.toStdString(), fs::absolute(dir).string()) << "key " << key;
            if (key == Qt::Key_S) EXPECT_EQ(name.toStdString(), k.name);
        }
        form->SetFileDialog = hook;
        if (l.FPopupForm) l.FPopupForm->ClosePopUp();
        QApplication::processEvents();
    }
    EXPECT_EQ(warnings(), 0);
}

TEST_F(PaletteSets, OlderEnginesPensComeFromTheSettingsStore)
{
    platform::Scoped<platform::IRegistryStore> useStore{std::make_shared<platform::MemoryRegistryStore>()};
    // Nothing stored: every slot of every kind holds its factory values.
    makeForm();
    for (int k = 0; k < zbPenParamZB2TypeCount; ++k)
        for (int s = 0; s < zbPenSlotZB2Count; ++s) {
            SPenParamZB2 want{};
            Stroke::initPenParamZB2(want, int32_t(modedef2::penParamZB2TypeToDrawMode(k)));
            EXPECT_EQ(std::memcmp(&form->FFormarPens[size_t(k)][size_t(s)], &want, sizeof want), 0) << k << " " << s;
        }
    // Written with the settings, read by the next palette.
    form->FFormarPens[pp2AirBrush][ps2Slot3].width = 37.5f;
    form->FFormarPens[pp2Dodge][ps2Slot5].useTone = true;
    EXPECT_TRUE(form->SavePenParamZB2());
    makeForm();
    // Copies: the records are packed.
    const float w3 = form->FFormarPens[pp2AirBrush][ps2Slot3].width, w2 = form->FFormarPens[pp2AirBrush][ps2Slot2].width;
    const bool tone = form->FFormarPens[pp2Dodge][ps2Slot5].useTone;
    EXPECT_EQ(w3, 37.5f);
    EXPECT_TRUE(tone);
    EXPECT_NE(w2, 37.5f);
}

}  // namespace
