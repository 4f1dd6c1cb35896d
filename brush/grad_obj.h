// A gradient preset: its own stop group (owned, growth step 16) and its
// display attributes. Every object takes a fresh id from one counter for the
// whole run (starting at 1); copies take fresh ids too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brush/color_slot_group.h"
#include "brush/grad_attr.h"

class CGradObj {
public:
    CGradObj();
    // A copy of src's attributes and stops under a new id (src's stops must
    // be packed to be copied).
    CGradObj(const CGradObj& src);
    // Two stops, c0 then c1, each of width 0x10000 and opacity 255.
    CGradObj(sRGBA c0, sRGBA c1, const std::string& name);
    CGradObj& operator=(const CGradObj&) = delete;

    // "untitled" followed by idx.
    void setDefaultName(int32_t idx);
    bool refresh() { return crsg->refresh(); }
    // Copies a, raising a count below 1 to 1.
    void copyGradAttr(const SGradAttr& a);
    bool copy(const CGradObj& src);
    // A new id; answers the old one.
    int32_t setNewID();
    // Sets attr.enbAttr; answers the old value.
    bool switchEnbGradAttr(bool sw);

    int32_t Fid;
    std::unique_ptr<CColorSlotGroup> crsg;
    SGradAttr attr;
};
