// CGradMngr: the gradient presets of the tool palette. An owning list with a
// current gradient, a working copy of it (modGrad) that the editor changes,
// an optional special gradient made from the drawing colours (always at index
// 0 when present, never saved), and the common attributes every gradient
// without attributes of its own displays with.
//
// Setting Modified always fires OnChange; setting LastPath fires it only when
// the path changes. The event recorder reads the current gradient through
// IGradMngr.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/engine_interfaces.h"
#include "brush/grad_attr.h"
#include "brush/grad_obj.h"
#include "raster/colour.h"

class CGradMngr : public IGradMngr {
public:
    using TNotifyEvent = std::function<void(CGradMngr* sender)>;
    // The open (forSave false) or save dialog for gradient sets, starting at
    // path; true with the chosen path, false when cancelled.
    using TFileDialog = std::function<bool(bool forSave, std::string& path)>;

    explicit CGradMngr(bool sp);
    ~CGradMngr() override;
    CGradMngr(const CGradMngr&) = delete;
    CGradMngr& operator=(const CGradMngr&) = delete;

    int32_t Count() const { return int32_t(items.size()); }

    // Deletes every gradient (the special one too); answers the old count.
    int32_t reset();
    bool useSpecialIndex(bool sw);

    bool isSpecialIdx(int32_t idx) const { return specialIdx >= 0 && idx == specialIdx; }
    bool isUsingSpecialGrad() const { return hasSpecialGrad() && gradIdx == specialIdx; }
    bool hasSpecialGrad() const { return isValidIndex(specialIdx); }
    CGradObj* getSpecialGrad() const { return hasSpecialGrad() ? getGrad(specialIdx) : nullptr; }
    bool isValidIndex(int32_t idx) const { return idx >= 0 && idx < Count(); }
    bool hasCurGrad() const { return Count() > 0 && isValidIndex(gradIdx); }
    CGradObj* getGrad(int32_t idx) const { return isValidIndex(idx) ? items[size_t(idx)].get() : nullptr; }
    CGradObj* getActiveGrad() const { return hasCurGrad() ? curGrad : nullptr; }

    int32_t getSpecialIdx() const { return specialIdx; }
    int32_t getCurIndex() const { return gradIdx; }
    CGradObj* getCurGrad() const { return curGrad; }
    CGradObj* getCurModGrad() const { return modGrad.get(); }

    int32_t setCurGrad(int32_t n);
    CGradObj* makeModifiedGrad();
    bool setColors(sRGBA fore, sRGBA back);

    SGradAttr getCommonAttr() const;
    void setCommonAttr(const SGradAttr& attr);
    void saveProfile();

    // Takes ownership; answers the index, or -1.
    int32_t appendGrad(std::unique_ptr<CGradObj> grad);
    int32_t appendGrad(sRGBA c0, sRGBA c1);
    // Takes ownership and puts it at idx (0 .. Count; never before the
    // special gradient); the current and special indexes follow. Answers
    // idx, or -1 (the gradient is then freed).
    int32_t insertGrad(int32_t idx, std::unique_ptr<CGradObj> grad);
    bool deleteGrad(int32_t idx);
    int32_t duplicateGrad(int32_t idx);
    bool changeGradAttr(int32_t idx, const SGradAttr& attr, bool newid);
    bool changeModGradAttr(const SGradAttr& attr, bool newid);
    bool changeGradCrsg(int32_t idx, const CColorSlotGroup& crsg, bool newid);
    // Appends the built-in set.
    bool makeDefault();
    // The built-in gradients (each with fixed colours).
    static std::vector<std::unique_ptr<CGradObj>> createTestGrad();

    bool load(const std::string& path, bool append);
    bool load(bool append);
    bool loadDefault(bool make);
    bool save(const std::string& path);
    bool save();

    bool getModified() const { return FModified; }
    void setModified(bool v);
    const std::string& getLastPath() const { return FLastPath; }
    void setLastPath(const std::string& v);
    void setOnChange(TNotifyEvent ev) { FOnChange = std::move(ev); }
    void setFileDialog(TFileDialog d) { fileDialog = std::move(d); }

    // IGradMngr
    const CColorSlotGroup* getCurSlotGroup() const override;
    void getCurGradAttr(evBrush::SGradAttr& attr) const override;

private:
    void changed();
    void freeModGrad() { modGrad.reset(); }
    static std::unique_ptr<CGradObj> makeSpecialGrad(const SGradAttr& attr);

    std::vector<std::unique_ptr<CGradObj>> items;
    int32_t specialIdx = -1;
    int32_t gradIdx = -1;
    CGradObj* curGrad = nullptr;
    std::unique_ptr<CGradObj> modGrad;
    SGradAttr comAttr{};
    bool FModified = false;
    std::string FLastPath;
    TNotifyEvent FOnChange;
    TFileDialog fileDialog;
};
