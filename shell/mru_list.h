// TMRUFileList: the recent-file list of the File menu. It keeps the newest
// names first, at most Maximum of them, shows them as numbered entries
// ("&1 name") of its menu, tells which one was picked, and is kept in the
// settings store (one value "path0", "path1", ... per entry in its section).
//
// Names are compared exactly: on this system two spellings that differ in
// letter case are two files.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;

class TMRUFileList {
public:
    int Maximum = 5;
    // The menu's entry width in pixels a long name is shortened to (0: never).
    int MaxCaptionWidth = 200;
    bool RemoveOnClick = true;
    // The settings key and its section; both must be set for Load and Save.
    std::string AutoSaveName, AutoSaveKey;
    std::function<void(const std::string&)> OnMRUItemClick;
    // A separator before the entries when the menu holds other entries;
    // the entries in a submenu of their own captioned SubmenuName.
    bool InsertSeparator = true;
    bool UseSubmenu = false;
    std::string SubmenuName = "Reopen";

    // Where the entries are shown; rebuilt after every change.
    void setMenu(QMenu* menu);
    const std::vector<std::string>& items() const { return FItems; }

    // An absent name goes in at index (the list then trimmed to Maximum);
    // a present one moves to the top.
    void InsertItem(int index, const std::string& name);
    // An absent name goes to the end (on a full list it is dropped again);
    // a present one moves to the top.
    void AddItem(const std::string& name);
    void RemoveItem(const std::string& name);
    void ReplaceItem(const std::string& oldName, const std::string& newName);
    // AddItem for each name in order, the menu rebuilt once.
    void AddStrings(const std::vector<std::string>& names);
    // Takes every entry, separator and submenu the list added out of its
    // menu; the names stay.
    void RemoveAllItems();
    void setMaximum(int m);
    void setUseSubmenu(bool on);
    void setInsertSeparator(bool on);
    void setSubmenuName(const std::string& name);

    // Replaces the list by the stored one; false without a key.
    bool Load();
    // Stores the list, removing every other value of the section.
    bool Save() const;

    // A name shortened to width pixels of the menu font: leading folders
    // fold into "..." one by one ("/.../b/c/name"), then the root and the
    // folder part go; the file name itself is never cut.
    static std::string shortenPath(const std::string& path, int width);

private:
    void rebuildMenu();
    void trim();
    int indexOf(const std::string& name) const;
    std::vector<std::string> FItems;
    QMenu* FMenu = nullptr;
    std::vector<QAction*> FAdded;  // what the list put into FMenu
    bool FInhibitUpdate = false;
};
