// A main window whose current stroke and renderers are real: papers made
// under it paint with a 4-pixel round nib at the level it asks for.
#pragma once

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "document/paper_services.h"

namespace papertest {

class PaintMain : public IMainWindow {
public:
    PaintMain()
    {
        stroke.m_drawColor = 0x00C03020;
        stroke.m_opaque = 1.0f;
        stroke.m_penWidth = 4;
        SPenParam p{400, 1000, 0, 1000};  // a 4-pixel round nib
        render.changePenParam(&p);
        render5.changePenParam(&p);
    }
    TStroke* GetStroke() override { return &stroke; }
    IPenRender* FpenRender() override { return withRender ? &render : nullptr; }
    IPenRender5* FPenRender5() override { return withRender ? &render5 : nullptr; }
    uint8_t paintLevel() const override { return level; }
    IToneMngr* getToneMngr() override { return nullptr; }
    IGradMngr* getGradMngr() override { return nullptr; }

    TStroke stroke;
    CPenRender render{&stroke};
    CPenRender5 render5{&stroke};
    bool withRender = true;
    uint8_t level = PAINT_LEVEL_zB5;
};

}  // namespace papertest
