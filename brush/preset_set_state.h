// What every preset set keeps beside its items: the modified flag, the last
// file path and one change notification, called with the set whenever either
// changes and whenever the set calls notify() itself.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

template <class Set>
class TPresetSetState {
public:
    typedef std::function<void(Set* sender)> TNotify;

    bool Modified() const { return FModified; }
    void setModified(bool v)
    {
        FModified = v;
        notify();
    }
    const std::string& LastPath() const { return FLastPath; }
    void setLastPath(const std::string& v)
    {
        if (FLastPath == v) return;
        FLastPath = v;
        notify();
    }
    const TNotify& OnChange() const { return FOnChange; }
    void setOnChange(TNotify fn) { FOnChange = std::move(fn); }

protected:
    TPresetSetState() = default;
    ~TPresetSetState() = default;
    void notify()
    {
        if (FOnChange) FOnChange(static_cast<Set*>(this));
    }
    // Asks dialog(forSave, folder, name) for a path that starts in the folder
    // and with the name of the last file; then loads or saves through the
    // set's path methods. No dialog or an empty answer does nothing.
    template <class Dialog>
    bool loadAsked(const Dialog& dialog, bool append)
    {
        std::string path;
        return askPath(dialog, false, path) && static_cast<Set*>(this)->load(path, append);
    }
    template <class Dialog>
    bool saveAsked(const Dialog& dialog)
    {
        std::string path;
        return askPath(dialog, true, path) && static_cast<Set*>(this)->save(path);
    }

    bool FModified = false;
    std::string FLastPath;
    TNotify FOnChange;

private:
    template <class Dialog>
    bool askPath(const Dialog& dialog, bool forSave, std::string& path) const
    {
        if (!dialog) return false;
        const std::filesystem::path p(FLastPath);
        path = p.filename().string();
        return dialog(forSave, p.parent_path().string(), path) && !path.empty();
    }
};
