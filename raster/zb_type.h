// Shared vocabulary of the item list views and docking panels, and the typed
// settings reads and writes with defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/registry.h"

namespace zBType {

enum TListViewType : uint8_t { lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL, lvText, lvDrop, lvCheckDrop, lvDropMulti };
enum TListViewItemType : uint8_t { lviDisableDrag, lviFixedIndex, lviFixedName, lviFixedValue };
enum TListViewCommandType : uint8_t {
    lvcSelect, lvcMove, lvcAppend, lvcInsert, lvcReplace, lvcDuplicate, lvcDelete, lvcDrag, lvcDrop, lvcEditDialog
};
enum TListViewDirection : uint8_t { lvdTopDown, lvdBottomUp };
enum TListViewItemState : uint8_t { lviNone, lviSelect, lviDragTarget };
enum TPopupPreviewHeight : uint8_t { pphNone, pphSmall, pphDefault, pphLarge };

// Sets of the enumerations above: bit (1 << value).
using TListViewTypes = uint32_t;
using TListViewItemTypes = uint32_t;
using TListViewCommandTypes = uint32_t;
using TListViewItemStatus = uint32_t;
template <class E> constexpr uint32_t setOf(E e) { return uint32_t(1) << uint32_t(e); }
template <class E, class... R> constexpr uint32_t setOf(E e, R... rest) { return setOf(e) | setOf(rest...); }
template <class E> constexpr bool inSet(uint32_t set, E e) { return (set & setOf(e)) != 0; }

#pragma pack(push, 1)
// The stored state of one floating panel window. Visible is a byte (0/1) so
// that any stored byte is a valid value.
struct TDockFloatFormParam {
    int32_t PaneCount;
    uint8_t Visible;
    int32_t X, Y, Width, Height;
};
// One pane of a floating panel window.
struct TDockFloatPaneParam {
    int32_t ParentForm;  // index into the stored windows
    int32_t PaneIndex;   // place from the top of its window
    int32_t ViewCount;
    int32_t ActiveView;
    uint8_t Collapse;  // Boolean
};
// The stored placement of one docked view.
struct TDockFloatViewParam {
    int32_t ParentForm, ParentPane, ViewIndex;
    uint8_t Visible;
    int32_t Width, Height;
};
#pragma pack(pop)
static_assert(sizeof(TDockFloatFormParam) == 21);
static_assert(sizeof(TDockFloatViewParam) == 21);
static_assert(sizeof(TDockFloatPaneParam) == 17);
static_assert(offsetof(TDockFloatFormParam, X) == 5 && offsetof(TDockFloatViewParam, Width) == 13);

// Readers: v = the stored value and true when it exists and parses as the
// type; else v = def and false. Writers: true when stored.
bool regReadInteger(platform::TRegistry& reg, const std::string& name, int32_t& v, int32_t def);
bool regReadBool(platform::TRegistry& reg, const std::string& name, bool& v, bool def);
bool regReadFloat(platform::TRegistry& reg, const std::string& name, float& v, float def);
bool regReadString(platform::TRegistry& reg, const std::string& name, std::string& v, const std::string& def);

bool regWriteInteger(platform::TRegistry& reg, const std::string& name, int32_t v);
bool regWriteBool(platform::TRegistry& reg, const std::string& name, bool v);
// Stored as a double.
bool regWriteFloat(platform::TRegistry& reg, const std::string& name, float v);
bool regWriteString(platform::TRegistry& reg, const std::string& name, const std::string& v);

// Integer reads and writes for another 32-bit type (colours, enumerations,
// unsigned values), stored as the signed integer of the same bits.
template <class T> bool regReadIntegerVar(platform::TRegistry& reg, const std::string& name, T& v, T def)
{
    static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>);
    int32_t i;
    if (!reg.ReadInteger(name, i)) {
        v = def;
        return false;
    }
    std::memcpy(&v, &i, 4);
    return true;
}
template <class T> bool regWriteIntegerVar(platform::TRegistry& reg, const std::string& name, const T& v)
{
    static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>);
    int32_t i;
    std::memcpy(&i, &v, 4);
    return reg.WriteInteger(name, i);
}

}  // namespace zBType
