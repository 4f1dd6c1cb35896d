#include "shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace zbConfig {

namespace {

enum TSwitch { swRender, swViewer, swBmp, swJpg, swPng, swTxt, swOut, swWait, swNotify, swNone };
enum TValue { vNone, vInteger, vText };

struct SwitchEntry {
    const char* word;
    bool whole;  // the whole rest must be the word; otherwise the rest begins with it
    TSwitch sw;
    TValue value;
};
// Tried in this order; the first that matches decides, so "txt" comes
// before "t" and any longer word that begins with a switch is that switch.
constexpr SwitchEntry kSwitches[] = {
    {"render", true, swRender, vNone},  {"viewer", true, swViewer, vNone}, {"bmp", false, swBmp, vNone},
    {"jpg", false, swJpg, vInteger},    {"png", false, swPng, vNone},      {"txt", false, swTxt, vNone},
    {"o", false, swOut, vText},         {"t", false, swWait, vInteger},    {"w", false, swNotify, vInteger},
};

struct ParsedSwitch {
    const SwitchEntry* entry = nullptr;  // nullptr: unknown word
    std::string value;
    bool hasValue = false;
};

// rest = word, then the value with one leading ":" dropped.
ParsedSwitch splitSwitch(const std::string& rest)
{
    std::string lower = rest;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    ParsedSwitch p;
    for (const auto& e : kSwitches) {
        const size_t n = std::char_traits<char>::length(e.word);
        if (e.whole ? lower == e.word : lower.compare(0, n, e.word) == 0) {
            p.entry = &e;
            break;
        }
    }
    if (!p.entry) return p;
    std::string value = rest.substr(std::char_traits<char>::length(p.entry->word));
    if (!value.empty() && value[0] == ':') value.erase(0, 1);
    p.hasValue = !value.empty();
    p.value = std::move(value);
    return p;
}

// A decimal integer with an optional sign, within 32 bits.
std::optional<int32_t> parseDecimal(const std::string& s)
{
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    int32_t v = 0;
    auto r = std::from_chars(b, e, v);
    if (b == e || r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return v;
}

}  // namespace

TStartVars& startVars()
{
    static TStartVars v;
    return v;
}

std::string formatText(int id, const std::string& arg)
{
    std::string text = zbRes::loadString(id);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, arg);
    return text;
}

bool isSwitchArg(const std::string& arg, std::string& rest)
{
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) return false;
    std::string r = arg.substr(1);
    // "/" also begins every absolute path: such an argument is a switch only
    // when it reads as one, holds no further folder and names no file (a
    // missing /tmp/a.le5 is a file name, not the t switch with a bad value).
    if (arg[0] == '/') {
        std::error_code ec;
        if (!splitSwitch(r).entry || r.find('/') != std::string::npos || std::filesystem::exists(arg, ec))
            return false;
    }
    rest = std::move(r);
    return true;
}

std::vector<std::string> fileArgs(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    std::string rest;
    for (const auto& a : args)
        if (!a.empty() && !isSwitchArg(a, rest)) files.push_back(a);
    return files;
}

bool parseSwitches(const std::vector<std::string>& args, TStartVars& v, const TWarnProc& warn, std::string* error)
{
    bool ok = true;
    // After an error the program ends: later switches warn no more.
    auto say = [&](int id, const std::string& arg) {
        if (warn && ok) warn(formatText(id, arg));
    };
    for (const auto& arg : args) {
        std::string rest;
        if (arg.empty() || !isSwitchArg(arg, rest)) continue;
        ParsedSwitch p = splitSwitch(rest);
        if (!p.entry) {
            say(zbStr::S_START_UNKNOWN_SWITCH, arg);
            continue;
        }
        std::optional<int32_t> num;
        if (p.entry->value == vInteger && p.hasValue) {
            num = parseDecimal(p.value);
            if (!num && ok) {
                if (error) *error = formatText(zbStr::S_START_NOT_INTEGER, p.value);
                ok = false;
            }
        }
        switch (p.entry->sw) {
        case swRender: v.renderMode = true, v.viewerMode = false; break;
        case swViewer: v.renderMode = true, v.viewerMode = true; break;
        case swBmp: v.renderBmp = true; break;
        case swPng: v.renderPng = true; break;
        case swTxt: v.renderTxt = true; break;
        case swJpg:
            v.renderJpg = true;
            // The image writer takes a quality of 0..100 only (a negative one means its default).
            if (num) v.renderJpgQuality = std::clamp(*num, 0, 100);
            break;
        case swOut: v.renderOutDir = p.value; break;
        case swWait:
            if (!p.hasValue) v.viewerWaitSec = 10;
            else if (num) v.viewerWaitSec = *num;
            break;
        case swNotify:
            if (num) v.renderNotifyWnd = *num;
            break;
        case swNone: break;
        }
    }
    return ok;
}

}  // namespace zbConfig
