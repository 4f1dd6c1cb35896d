// The command line: the switches of the batch modes and the file names.
// The start-up variables are set once, while the program starts, and read for
// the rest of the run (the batch end of the document window reads them).
//
// Switch grammar: an argument starting with "-" (or "/", when what follows is
// a known switch without a further "/" and no file of that name exists) is a
// switch. Without regard to case, "render" and "viewer" must be the whole
// rest; the others are known by how the rest begins, tried in the order bmp,
// jpg, png, txt, o, t, w, so that any longer word acts as the first that
// fits (txt is txt, tx is t with the value x, output:/x is o with utput:/x).
// A value follows the word directly or after one ":" (jpg90, jpg:90,
// o:/tmp/out, t3); bmp, png and txt ignore theirs. An unknown word gives a
// warning and is ignored; a value of jpg, t or w that is no decimal integer
// is a start-up error. The later of two switches of one kind wins.
// Empty arguments are skipped; every other argument is a file name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zbConfig {

struct TStartVars {
    bool renderMode = false;    // a batch mode runs (render or viewer)
    bool viewerMode = false;    // the batch mode is the viewer
    bool renderBmp = false;
    bool renderJpg = false;
    int32_t renderJpgQuality = 75;  // 0..100
    bool renderPng = false;
    bool renderTxt = false;
    std::string renderOutDir;
    int32_t viewerWaitSec = 0;
    int64_t renderNotifyWnd = 0;  // where the batch mode reports its result; 0 none
    int32_t renderMarkCount = 0;  // marker files the batch mode has written

    // A render shows no window and asks nothing: what only windows use is not made.
    bool headlessRender() const { return renderMode && !viewerMode; }
};

// The process-wide start-up variables.
TStartVars& startVars();

// True when arg is a switch; rest is then arg without its first character.
bool isSwitchArg(const std::string& arg, std::string& rest);

// The file names among the arguments (the program name not included), in order.
std::vector<std::string> fileArgs(const std::vector<std::string>& args);

// Reads every switch of args (the program name not included) into v; warn
// receives the text of each warning. False when a value is no decimal
// integer, with the first such message in error (the rest is still read, so
// that a batch switch anywhere is known).
using TWarnProc = std::function<void(const std::string& text)>;
bool parseSwitches(const std::vector<std::string>& args, TStartVars& v, const TWarnProc& warn,
                   std::string* error = nullptr);

// The first "%s" of a string-table text replaced by arg.
std::string formatText(int id, const std::string& arg);

}  // namespace zbConfig
