// What every preset set keeps beside its items: the modified flag, the last
// file path and one change notification, called with the set whenever either
// changes and whenever the set calls notify() itself.
#pragma once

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

    bool FModified = false;
    std::string FLastPath;
    TNotify FOnChange;
};
