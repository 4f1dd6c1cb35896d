/*
 * Checks the rules that decide which main-window commands are enabled and which are checked. An
 * SGateFacts record describes the situation: gateOpen answers for single gates, commandEnabled
 * tests a command's requirements, found by name through findCommand, against the facts, and
 * commandChecked ticks the replay wait entries. The last test walks menuLayout and the full
 * command list so that every command sits in exactly one menu, in the expected menu order.
 */
#include "shell/main_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "resources/string_table.h"
#include <string>

namespace {

using mainCmd::EGate;
using mainCmd::SGateFacts;

// Baseline for the situations: a document is open and its mask has pixels, with every other fact
// at its default.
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
    // Each row starts from the idle document and changes one or two facts, so a closed gate is due
    // to that change alone.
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
    // Listed in the order of the expect columns, so entry g of a row is the answer for gates[g].
    const EGate gates[] = {EGate::Edit, EGate::EditNet, EGate::Select, EGate::SelectNet, EGate::View,
                           EGate::File, EGate::CopyImage, EGate::CopyLayer, EGate::NoFT};
    // Entries of -1 are skipped, so "free transform" checks only NoFT and "mask empty" only the
    // two Select gates; nine gates are compared per row.
    for (const Row& r : rows) {
        for (int g = 0; g < 9; ++g) {
            if (r.expect[g] >= 0) {
                EXPECT_EQ(mainCmd::gateOpen(gates[g], r.facts), r.expect[g] == 1) << r.situation << " gate " << g;
            }
        }
    }
}

TEST(MainCommandGates, SaveRevertAndPrintRules)
{
    struct Case {
        const char* name;
        SGateFacts facts;
        bool save, revert, print, saveAs;
    };
    // hasPrinter is set on top of the baseline, so printing fails only in the no-printer row.
    auto with = [](auto change) {
        SGateFacts f = doc();
        f.hasPrinter = true;
        change(f);
        return f;
    };
    // Save needs a file name but not a change, revert needs both, print needs the printer, and
    // Save As stays on except while replaying or on the network; the no-printer row, having no
    // file name, also loses save.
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
    // Reads a command's requirements by its action name.
    auto rq = [](const char* name) { return mainCmd::findCommand(name)->requirements; };
    for (const Case& c : cases) {
        EXPECT_EQ(mainCmd::commandEnabled(rq("ActFileSave"), c.facts), c.save) << c.name;
        EXPECT_EQ(mainCmd::commandEnabled(rq("ActFileRevert"), c.facts), c.revert) << c.name;
        EXPECT_EQ(mainCmd::commandEnabled(rq("ActFilePrint"), c.facts), c.print) << c.name;
        EXPECT_EQ(mainCmd::commandEnabled(rq("ActFileSaveAs"), c.facts), c.saveAs) << c.name;
    }
}

TEST(MainCommandGates, RepresentativeCommandsAcrossSituations)
{
    // One row per situation; each names the commands that must be on and
    // those that must be off in it.
    struct Row {
        const char* situation;
        SGateFacts facts;
        std::vector<const char*> on, off;
    };
    // The baseline adds two visible layers, an enabled mask, room for another layer and a
    // recording in progress, so commands needing these are on unless a row takes one away.
    auto with = [](auto change) {
        SGateFacts f = doc();
        f.layerCount = f.visibleCount = 2;
        f.layerVisible = f.maskEnabled = f.canLayerAdd = f.recording = true;
        f.maskCount = 1;
        change(f);
        return f;
    };
    const Row rows[] = {
        {"replay paused", with([](SGateFacts& f) { f.playing = f.paused = true; }),
         {"ActEventPause", "ActEventStep", "ActEventStop", "ActViewZoomI", "ActFileClose", "ActEventWait3"},
         {"ActSelAll", "actFilterBlur", "ActLyrNew", "ActEditUndo", "ActFileSave", "ActEventRecStop"}},
        {"legacy replay", with([](SGateFacts& f) { f.playing = f.legacyReplay = true; }),
         {"ActEventStop"},
         {"ActEventPause", "ActEventStep"}},
        {"network", with([](SGateFacts& f) { f.network = true; }),
         {"ActLyrClearA", "actFilterGauss", "ActLyrDup", "ActSelExp1", "ActEditFill"},
         {"ActMaskNew", "ActLyrDel", "ActLyrMergeD", "ActLyrNew", "ActSelAll", "ActImgFlipH"}},
        {"empty mask", with([](SGateFacts& f) { f.maskHasPixels = false; }),
         {"ActSelAll", "ActMaskNew"},
         {"ActSelCancel", "ActSelInvert", "ActViewSel", "ActSelEnable", "ActSelExp1", "ActImgTrim", "ActMaskDup",
          "ActEditCut", "ActLyrSelDup"}},
        {"one layer, one mask", with([](SGateFacts& f) { f.layerCount = f.visibleCount = 1; }),
         {"ActLyrDup"},
         {"ActLyrDel", "ActMaskDel", "ActViewCurLyr", "ActViewAllLyr"}},
        {"layer list full", with([](SGateFacts& f) { f.canLayerAdd = false; }), {"ActLyrDup"}, {"ActLyrNew"}},
        {"hidden layer", with([](SGateFacts& f) { f.layerVisible = false; f.visibleCount = 1; }),
         {"ActViewCurLyr"},
         {"ActLyrSelDup", "ActLyrSelNew"}},
        {"selection off", with([](SGateFacts& f) { f.maskEnabled = false; }),
         {"ActSelCancel"},
         {"ActEditCut", "ActLyrSelDup"}},
        // Save, merge down and the replay waits ignore the lock; the rest hold still.
        {"free transform", with([](SGateFacts& f) { f.freeTransform = f.hasFileName = f.combLower = true; }),
         {"ActFileSave", "ActFileSaveAs", "ActLyrMergeD", "ActEventSaveAs", "ActViewZoomI"},
         {"ActSelAll", "actFilterBlur", "ActEditUndo", "ActEventWait0", "ActEventRecStop", "ActFileNew"}},
        {"guarded stream", with([](SGateFacts& f) { f.eventProtected = true; }),
         {"ActEventRecStop"},
         {"ActEventSaveAs", "ActEditCut"}},
        {"stroke under way", with([](SGateFacts& f) { f.stroking = true; }),
         {"ActViewGrid", "ActFileOpen"},
         {"ActSelAll", "ActFileSave", "ActEditUndo"}},
        {"key-only operation", with([](SGateFacts& f) { f.keyOnly = true; f.docCount = 2; }),
         {"ActViewRot90"},
         {"ActFileOpen", "ActViewZoomI", "actWindowCascade", "actWindowMinimizeAll"}},
        {"100 % zoom, coloured canvas shown", with([](SGateFacts& f) { f.visCanvasCol = true; }),
         {"ActImgCanvasCol"},
         {"ActViewZoomCancel", "ActViewBGPat", "ActViewCanvasCol"}},
        {"a filter ran, undo possible", with([](SGateFacts& f) { f.repeatFilter = f.layerUndo = true; }),
         {"ActFilterRepeat", "ActEditUndo", "ActEditUndoClear"},
         {"ActEditRedo"}},
    };
    // Both lists are checked against the same facts; the ASSERT stops at a name the table lacks,
    // before its requirements are read.
    for (const Row& r : rows) {
        for (const char* n : r.on) {
            ASSERT_NE(mainCmd::findCommand(n), nullptr) << n;
            EXPECT_TRUE(mainCmd::commandEnabled(mainCmd::findCommand(n)->requirements, r.facts)) << r.situation << ": " << n;
        }
        for (const char* n : r.off) {
            ASSERT_NE(mainCmd::findCommand(n), nullptr) << n;
            EXPECT_FALSE(mainCmd::commandEnabled(mainCmd::findCommand(n)->requirements, r.facts)) << r.situation << ": " << n;
        }
    }
}

TEST(MainCommandGates, EveryWaitTicksExactlyOneEntry)
{
    // value -> the entry ticked ("ウェイトなし", "&1" .. "&5").
    const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3},
                                         {8, 3},  {9, 4}, {16, 4}, {17, 5}, {100, 5}};
    // The entries split the wait value into ranges: up to 0 (negatives included) ticks entry 0, 1
    // ticks 1, 2..4 ticks 2, 5..8 ticks 3, 9..16 ticks 4, and 17 and above ticks 5.
    for (auto [wait, entry] : cases) {
        SGateFacts f;
        f.eventWait = wait;
        for (int e = 0; e < 6; ++e) {
            // The six check kinds follow Wait0 in order, so adding e gives the check for entry e;
            // only the expected one may report checked.
            const auto check = mainCmd::ECheck(int(mainCmd::ECheck::Wait0) + e);
            EXPECT_EQ(mainCmd::commandChecked(check, f), e == entry) << "wait " << wait << " entry " << e;
        }
    }
}

TEST(MainCommandGates, MenusHoldEveryCommandOnceInTheirOrder)
{
    std::vector<std::string> titles;
    std::multiset<std::string> placed;
    // Entries are read as a small language: "<" closes a submenu, one starting with ">" opens one,
    // "-" is a separator and one starting with "@" is skipped; anything else names a command.
    for (const auto& m : mainCmd::menuLayout()) {
        titles.push_back(zbRes::loadString(m.captionId));
        int depth = 0;
        for (const std::string& e : m.entries) {
            if (e == "<") --depth;
            else if (e[0] == '>') ++depth;
            else if (e != "-" && e[0] != '@') {
                // "name:caption": an entry showing its own caption.
                const std::string name = e.substr(0, e.find(':'));
                EXPECT_NE(mainCmd::findCommand(name), nullptr) << e;
                placed.insert(name);
            }
            // Depth may never go below zero and must be back at zero at the end of each menu, so
            // every submenu opened is closed.
            EXPECT_GE(depth, 0);
        }
        EXPECT_EQ(depth, 0) << titles.back();
    }
    const std::vector<std::string> expected = {"ファイル(&F)", "編集(&E)", "画像(&I)", "レイヤ(&L)", "選択範囲(&S)",
                                               "フィルタ(&T)", "表示(&V)", "ウインドウ(&W)", "ヘルプ(&H)"};
    EXPECT_EQ(titles, expected);
    // placed counts each name, so a command missing from the menus counts 0 and one placed twice
    // counts 2.
    for (const auto& d : mainCmd::allCommands()) EXPECT_EQ(placed.count(d.name), 1u) << d.name;
}

}  // namespace
