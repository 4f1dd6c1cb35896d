#include "shell/main_commands.h"

#include <QAction>
#include <QObject>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using mainCmd::EGate;
using mainCmd::SGateFacts;

SGateFacts doc()
{
    SGateFacts f;
    f.doc = true;
    f.maskHasPixels = true;
    return f;
}

TEST(MainCommandGates, MatrixOverSituations)
{
    // 1 enabled, 0 disabled, -1 the gate does not test this situation.
    struct Row {
        const char* situation;
        SGateFacts facts;
        int expect[10];  // Edit, Edit/net, Select, Select/net, View, File, copy image, copy layer, NoFT
    };
    auto with = [](auto change) {
        SGateFacts f = doc();
        change(f);
        return f;
    };
    const Row rows[] = {
        {"no document", SGateFacts{}, {0, 0, 0, 0, 0, 1, 0, 0, 1}},
        {"stroke", with([](SGateFacts& f) { f.stroking = true; }), {0, 0, 0, 0, 1, 1, 0, 0, -1}},
        {"key only", with([](SGateFacts& f) { f.keyOnly = true; }), {0, 0, 0, 0, 0, 0, 0, 0, -1}},
        {"modal loop", with([](SGateFacts& f) { f.modalLoop = true; }), {0, 0, 0, 0, 1, 1, 0, 0, -1}},
        {"batch", with([](SGateFacts& f) { f.batch = true; }), {0, 0, 0, 0, 1, 1, 0, 0, -1}},
        {"level 1", with([](SGateFacts& f) { f.level1 = true; }), {0, 0, 0, 0, 1, 1, 0, 0, -1}},
        {"replay running", with([](SGateFacts& f) { f.playing = true; }), {0, 0, 0, 0, 1, 1, 1, 0, -1}},
        {"replay paused", with([](SGateFacts& f) { f.playing = f.paused = true; }), {0, 0, 0, 0, 1, 1, 1, 1, -1}},
        {"network", with([](SGateFacts& f) { f.network = true; }), {0, 1, 0, 1, 1, 1, 1, 0, -1}},
        {"free transform", with([](SGateFacts& f) { f.freeTransform = true; }), {-1, -1, -1, -1, -1, -1, -1, -1, 0}},
        {"mask empty", with([](SGateFacts& f) { f.maskHasPixels = false; }), {-1, -1, 0, 0, -1, -1, -1, -1, -1}},
        {"idle document", doc(), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    const EGate gates[] = {EGate::Edit, EGate::EditNet, EGate::Select, EGate::SelectNet, EGate::View,
                           EGate::File, EGate::CopyImage, EGate::CopyLayer, EGate::NoFT};
    for (const Row& r : rows) {
        for (int g = 0; g < 9; ++g) {
            if (r.expect[g] >= 0) {
                EXPECT_EQ(mainCmd::gateOpen(gates[g], r.facts), r.expect[g] == 1) << r.situation << " gate " << g;
            }
        }
    }
}

TEST(MainCommandGates, NoDocumentEnablesExactlyTheDocumentFreeFileCommands)
{
    QObject owner;
    SGateFacts facts;
    facts.clipboardImage = true;
    facts.hasPrinter = true;
    int runs = 0;
    mainCmd::TCommandSet set([&] { return facts; });
    for (const auto& def : mainCmd::fileCommands()) set.add(&owner, def, [&] { ++runs; });
    set.update();
    std::set<std::string> enabled;
    for (const auto& g : set.actions())
        if (g.action->isEnabled()) enabled.insert(g.action->objectName().toStdString());
    // The scanner, preset-file and preferences dialogs do not exist yet: they stay disabled.
    const std::set<std::string> expected = {"ActFileNew", "ActFileNewFromCB", "ActFileOpen", "ActEventUpload",
                                            "ActFileExit", "actWebHelp", "actWebHomePage", "actAboutBox"};
    EXPECT_EQ(enabled, expected);

    // A command whose gate closed after the update is refused silently.
    QAction* save = set.find("ActFileSaveAs");
    ASSERT_NE(save, nullptr);
    facts = doc();
    set.update();
    EXPECT_TRUE(save->isEnabled());
    facts.playing = true;
    save->trigger();
    EXPECT_EQ(runs, 0);
    facts.playing = false;
    save->trigger();
    EXPECT_EQ(runs, 1);
}

TEST(MainCommandGates, SaveRevertAndPrintRules)
{
    struct Case {
        const char* name;
        SGateFacts facts;
        bool save, revert, print, saveAs;
    };
    auto with = [](auto change) {
        SGateFacts f = doc();
        f.hasPrinter = true;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"saved and modified", with([](SGateFacts& f) { f.hasFileName = f.modified = true; }), true, true, true, true},
        {"never saved", with([](SGateFacts& f) { f.modified = true; }), false, false, true, true},
        {"unchanged", with([](SGateFacts& f) { f.hasFileName = true; }), true, false, true, true},
        {"replaying", with([](SGateFacts& f) { f.hasFileName = f.modified = f.playing = true; }), false, false, false,
         false},
        {"network", with([](SGateFacts& f) { f.hasFileName = f.network = true; }), false, false, false, false},
        // Save does not test the free-transform lock; revert and print do.
        {"free transform", with([](SGateFacts& f) { f.hasFileName = f.modified = f.freeTransform = true; }), true,
         false, false, true},
        {"no printer", with([](SGateFacts& f) { f.hasPrinter = false; }), false, false, false, true},
    };
    auto rq = [](const char* name) {
        for (const auto& d : mainCmd::fileCommands())
            if (std::string(d.name) == name) return d.requirements;
        return 0u;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mainCmd::commandEnabled(rq("ActFileSave"), c.facts), c.save) << c.name;
        EXPECT_EQ(mainCmd::commandEnabled(rq("ActFileRevert"), c.facts), c.revert) << c.name;
        EXPECT_EQ(mainCmd::commandEnabled(rq("ActFilePrint"), c.facts), c.print) << c.name;
        EXPECT_EQ(mainCmd::commandEnabled(rq("ActFileSaveAs"), c.facts), c.saveAs) << c.name;
    }
}

}  // namespace
