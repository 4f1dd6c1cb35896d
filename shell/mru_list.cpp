#include "shell/mru_list.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>

#include <algorithm>

#include "platform/registry.h"

void TMRUFileList::setMenu(QMenu* menu)
{
    FMenu = menu;
    rebuildMenu();
}

int TMRUFileList::indexOf(const std::string& name) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), name);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TMRUFileList::trim()
{
    while (int(FItems.size()) > std::max(Maximum, 0)) FItems.pop_back();
}

void TMRUFileList::InsertItem(int index, const std::string& name)
{
    const int at = indexOf(name);
    if (at >= 0) {
        std::rotate(FItems.begin(), FItems.begin() + at, FItems.begin() + at + 1);
    } else {
        index = std::clamp(index, 0, int(FItems.size()));
        FItems.insert(FItems.begin() + index, name);
        trim();
    }
    rebuildMenu();
}

void TMRUFileList::AddItem(const std::string& name)
{
    const int at = indexOf(name);
    if (at >= 0) {
        std::rotate(FItems.begin(), FItems.begin() + at, FItems.begin() + at + 1);
    } else {
        FItems.push_back(name);
        trim();
    }
    rebuildMenu();
}

void TMRUFileList::RemoveItem(const std::string& name)
{
    const int at = indexOf(name);
    if (at < 0) return;
    FItems.erase(FItems.begin() + at);
    rebuildMenu();
}

void TMRUFileList::ReplaceItem(const std::string& oldName, const std::string& newName)
{
    const int at = indexOf(oldName);
    if (at < 0) return;
    FItems[size_t(at)] = newName;
    rebuildMenu();
}

void TMRUFileList::AddStrings(const std::vector<std::string>& names)
{
    FInhibitUpdate = true;
    for (const std::string& n : names) AddItem(n);
    FInhibitUpdate = false;
    rebuildMenu();
}

void TMRUFileList::setUseSubmenu(bool on)
{
    if (on == UseSubmenu) return;
    UseSubmenu = on;
    rebuildMenu();
}

void TMRUFileList::setInsertSeparator(bool on)
{
    if (on == InsertSeparator) return;
    InsertSeparator = on;
    rebuildMenu();
}

void TMRUFileList::setSubmenuName(const std::string& name)
{
    if (name == SubmenuName) return;
    SubmenuName = name;
    if (UseSubmenu) rebuildMenu();
}

void TMRUFileList::RemoveAllItems()
{
    if (!FMenu) return;
    // Last to first; an entry may be taken away while its own click runs:
    // freed later.
    for (auto it = FAdded.rbegin(); it != FAdded.rend(); ++it) {
        FMenu->removeAction(*it);
        if (QMenu* sub = (*it)->menu()) sub->deleteLater();
        (*it)->deleteLater();
    }
    FAdded.clear();
}

void TMRUFileList::setMaximum(int m)
{
    Maximum = m;
    trim();
    rebuildMenu();
}

bool TMRUFileList::Load()
{
    if (AutoSaveName.empty() || AutoSaveKey.empty()) return false;
    platform::TRegistry reg;
    FItems.clear();
    if (reg.OpenKeyReadOnly(AutoSaveName + "\\" + AutoSaveKey)) {
        // Every value of the section counts, a gap in the numbers or a
        // name of another form included; "path0", "path1", ... come first
        // in the order of their numbers (the store sorts "path10" before
        // "path2"), the others after them in the store's order.
        std::vector<std::string> names = reg.GetValueNames();
        auto number = [](const std::string& n) -> long long {
            if (n.size() < 5 || n.size() > 13 || n.compare(0, 4, "path") != 0) return -1;
            long long v = 0;
            for (size_t i = 4; i < n.size(); ++i) {
                if (n[i] < '0' || n[i] > '9') return -1;
                v = v * 10 + (n[i] - '0');
            }
            return v;
        };
        std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            const long long na = number(a), nb = number(b);
            if (na < 0 || nb < 0) return na >= 0 && nb < 0;
            return na < nb;
        });
        for (const std::string& n : names) {
            std::string v;
            // An empty name would be an entry that opens nothing.
            if (reg.ReadString(n, v) && !v.empty()) FItems.push_back(v);
        }
        reg.CloseKey();
    }
    rebuildMenu();
    return true;
}

bool TMRUFileList::Save() const
{
    if (AutoSaveName.empty() || AutoSaveKey.empty()) return false;
    platform::TRegistry reg;
    if (!reg.OpenKey(AutoSaveName + "\\" + AutoSaveKey, true)) return false;
    for (const std::string& n : reg.GetValueNames()) reg.DeleteValue(n);
    for (size_t i = 0; i < FItems.size(); ++i) reg.WriteString("path" + std::to_string(i), FItems[i]);
    return reg.CloseKey();
}

std::string TMRUFileList::shortenPath(const std::string& path, int width)
{
    if (width <= 0) return path;
    const QFontMetrics fm(QApplication::font("QMenu"));
    auto fits = [&](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)) <= width; };
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    std::string dir = path.substr(0, slash + 1);  // "/a/b/c/"
    const std::string file = path.substr(slash + 1);
    // The leading folders fold into "..." one by one ("/.../b/c/"), then the
    // root goes (".../"), then the folder part; the file name stays whole.
    while (!dir.empty() && !fits(dir + file)) {
        if (dir == "/.../") {
            dir = ".../";
        } else if (dir == ".../") {
            dir.clear();
        } else {
            const bool rooted = dir[0] == '/';
            size_t start = rooted ? 1 : 0;
            if (dir.compare(start, 4, ".../") == 0) start += 4;
            const size_t end = dir.find('/', start);
            if (end == std::string::npos) {
                dir.clear();
                continue;
            }
            dir = (rooted ? "/.../" : ".../") + dir.substr(end + 1);
        }
    }
    return dir + file;
}

void TMRUFileList::rebuildMenu()
{
    if (!FMenu || FInhibitUpdate) return;
    RemoveAllItems();
    const bool others = !FMenu->actions().isEmpty();
    // A menu of the list alone (the File menu's submenu) is no entry at all
    // while the list is empty.
    FMenu->setEnabled(!FItems.empty() || others);
    FMenu->menuAction()->setVisible(!FItems.empty() || others);
    if (FItems.empty()) return;
    // Asked for, the separator goes in even where nothing comes before it.
    if (InsertSeparator) FAdded.push_back(FMenu->addSeparator());
    QMenu* target = FMenu;
    if (UseSubmenu) {
        target = new QMenu(QString::fromStdString(SubmenuName), FMenu);
        FAdded.push_back(FMenu->addMenu(target));
    }
    for (size_t i = 0; i < FItems.size(); ++i) {
        const std::string name = FItems[i];
        const QString prefix = QStringLiteral("&%1 ").arg(i + 1);
        // An ampersand of the name is shown, not taken as the entry's key.
        QString caption = QString::fromStdString(shortenPath(name, MaxCaptionWidth));
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = target->addAction(prefix + caption);
        a->setData(QString::fromStdString(name));
        QObject::connect(a, &QAction::triggered, FMenu, [this, name] {
            if (!OnMRUItemClick) return;
            if (RemoveOnClick) RemoveItem(name);
            OnMRUItemClick(name);
        });
        if (!UseSubmenu) FAdded.push_back(a);
    }
}
