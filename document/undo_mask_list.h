// The paper's mask list as the document undo manager sees it: IUndoMaskList
// over a CMaskMngr. The paper keeps one and points it at its current list
// (setList again after a resolution change replaces the list).
//
// Rules of use: mask objects passed in must be CMaskData; anything else is
// refused like a bad index. The list keeps its own rule of never giving up
// its last entry, so a step that would take it out fails.
#pragma once

#include "document/undo_paper.h"

class CMaskMngr;
class CMaskData;

class CUndoMaskList : public IUndoMaskList {
public:
    explicit CUndoMaskList(CMaskMngr* list = nullptr) : m_list(list) {}
    void setList(CMaskMngr* list) { m_list = list; }
    CMaskMngr* getList() const { return m_list; }

    int32_t getMaskCount() const override;
    int32_t getCurIndex() const override;
    void setCurIndex(int32_t idx) override;
    CUndoObject* getMaskObj(int32_t idx) const override;
    int32_t maskIdOf(const CUndoObject* md) const override;
    bool hasMaskImage(int32_t idx) const override;
    int32_t insertMask(int32_t idx, CUndoObject* md) override;
    CUndoObject* removeMask(int32_t idx) override;
    CUndoObject* exchangeMask(int32_t idx, CUndoObject* md) override;
    int32_t moveMask(int32_t dst, int32_t src) override;
    bool invertMask(int32_t idx) override;
    bool moveMaskViewPos(int32_t idx, TPoint d) override;
    bool setMaskTitle(int32_t idx, const std::string& title) override;
    void updatePreview(int32_t idx) override;
    void stepCaptionCounter(int32_t d) override;

private:
    CMaskData* at(int32_t idx) const;
    CMaskMngr* m_list = nullptr;
};
