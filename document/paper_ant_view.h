// The view of a paper as the marching ants read it. The paper cannot be an
// IAntView itself (its field bVisReverse has the name of the interface's
// question), so the ants take this small view of it.
#pragma once

#include "document/paper.h"
#include "raster/ant_view.h"

class TPaperAntView : public IAntView {
public:
    explicit TPaperAntView(const TPaper& paper) : m_paper(paper) {}
    float GetZoomScale() const override { return m_paper.GetZoomScale(); }
    float viewSin() const override { return m_paper.m_sin; }
    float viewCos() const override { return m_paper.m_cos; }
    bool bVisReverse() const override { return m_paper.bVisReverse; }
    void convToViewPos(psPos pos) const override
    {
        if (pos) m_paper.convToViewPos(*pos);
    }

private:
    const TPaper& m_paper;
};
