// Plain in-process implementations of the platform interfaces: the defaults of
// the core where no Qt layer is installed, and the fakes tests install
//   auto boxes = std::make_shared<platform::FakeMessageBoxes>();
//   platform::Scoped use(boxes);
#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/clipboard.h"
#include "platform/cursor.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/registry_store.h"
#include "platform/screen.h"

namespace platform {

// Keeps every value in memory; flush has nothing to write and always succeeds. readOnly makes
// writeValue, deleteValue and deleteKey fail, while reads still work.
class MemoryRegistryStore : public IRegistryStore {
public:
    std::optional<RegValue> readValue(const std::string& key, const std::string& name) override;
    bool writeValue(const std::string& key, const std::string& name, const RegValue& value) override;
    bool deleteValue(const std::string& key, const std::string& name) override;
    bool keyExists(const std::string& key) override;
    bool deleteKey(const std::string& key) override;
    std::vector<std::string> valueNames(const std::string& key) override;
    std::vector<std::string> subKeyNames(const std::string& key) override;
    bool flush() override { return true; }

    // key -> name -> value
    std::map<std::string, std::map<std::string, RegValue>> keys;
    bool readOnly = false;  // writes fail, as on a store that cannot be written
};

// The core's default clipboard: one owner window and a map of formats. setData and setDelayed keep
// the other formats only while some window owns the clipboard. Format 0 is never stored.
// unavailable makes every call fail except owner, setRenderProc and takeOver.
class MemoryClipboard : public IClipboard {
public:
    bool hasFormat(int format) override;
    TWindowHandle owner() override { return m_owner; }
    bool clear(TWindowHandle window) override;
    bool setData(TWindowHandle window, int format, const ClipBlock& data) override;
    bool setDelayed(TWindowHandle window, int format) override;
    std::optional<ClipBlock> data(int format) override;
    void setRenderProc(TClipRenderProc proc) override { m_render = std::move(proc); }

    // Another program takes the clipboard with these contents.
    void takeOver(std::map<int, ClipBlock> contents);
    bool unavailable = false;  // every call fails, as when the clipboard cannot be opened

private:
    // A format maps to nullopt until the render procedure has produced its data.
    std::map<int, std::optional<ClipBlock>> m_formats;  // nullopt: announced without data
    TWindowHandle m_owner = nullptr;
    TClipRenderProc m_render;
};

// Answers key queries from sets a test fills: a key is down or toggled exactly when its code is in
// down or toggled. shiftState returns shift as set.
class FakeKeyState : public IKeyState {
public:
    bool isKeyDown(int vk) override { return down.count(vk) != 0; }
    uint32_t shiftState() override { return shift; }
    bool isKeyToggled(int vk) override { return toggled.count(vk) != 0; }
    std::set<int> down;
    std::set<int> toggled;
    uint32_t shift = 0;
};

class FakeCursor : public ICursor {
public:
    // Records each requested id, in order, and changes no cursor.
    void setCursorById(int id) override { ids.push_back(id); }
    std::vector<int> ids;
};

// Window rectangles live in windows. windowRect and moveWindow fail for a handle that is not in
// the map, and moveWindow changes only x and y, keeping the width and height.
class FakeScreen : public IScreen {
public:
    sBox virtualScreen() override { return virtualBox; }
    sSize primaryScreenSize() override { return primary; }
    bool windowRect(TWindowHandle window, sBox& box) override;
    bool moveWindow(TWindowHandle window, TPoint pos) override;
    sBox virtualBox{};
    sSize primary{};
    std::map<TWindowHandle, sBox> windows;
};

// Records each box in shown with its kind, texts, buttons and parent, and displays nothing. Only
// warning carries a parent; the others store nullptr. confirm answers the answer field, which is
// mrYes unless a test changes it.
class FakeMessageBoxes : public IMessageBoxes {
public:
    struct Shown {
        enum Kind { Warning, Information, Confirm } kind;
        std::string text;
        std::string caption;
        TMsgDlgButtons buttons = 0;
        TWindowHandle parent = nullptr;
    };
    void warning(const std::string& text, TWindowHandle parent, const std::string& caption) override
    {
        shown.push_back({Shown::Warning, text, caption, 0, parent});
    }
    void information(const std::string& text, const std::string& caption) override
    {
        shown.push_back({Shown::Information, text, caption, 0, nullptr});
    }
    int confirm(const std::string& text, const std::string& caption, TMsgDlgButtons buttons) override
    {
        shown.push_back({Shown::Confirm, text, caption, buttons, nullptr});
        return answer;
    }
    std::vector<Shown> shown;
    int answer = mrYes;  // what every confirmation answers
};

}  // namespace platform
