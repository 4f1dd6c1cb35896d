/*
 * Gives each gradient a fresh id from a file-local counter at every construction and at setNewID.
 * The copy and two-colour constructors delegate to the default one, so they take fresh ids too.
 */
#include "brush/grad_obj.h"

#include <cstdio>

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

int32_t gradIdCounter = 0;

int32_t nextGradId() { return ++gradIdCounter; }

}  // namespace

// attr is zeroed first, then set to the defaults.
CGradObj::CGradObj() : Fid(nextGradId()), crsg(std::make_unique<CColorSlotGroup>(16)), attr{}
{
    gradate::initGradAttr(attr);
}

CGradObj::CGradObj(const CGradObj& src) : CGradObj() { copy(src); }

CGradObj::CGradObj(sRGBA c0, sRGBA c1, const std::string& name) : CGradObj()
{
    crsg->setName(name);
    crsg->setColor(0, c0, 0x10000, 255);
    crsg->setColor(1, c1, 0x10000, 255);
    crsg->refresh();
}

void CGradObj::setDefaultName(int32_t idx)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", idx);
    crsg->setName(zbRes::loadString(zbStr::S_GRAD_UNTITLED) + buf);
}

void CGradObj::copyGradAttr(const SGradAttr& a)
{
    attr = a;
    if (attr.gradRepCnt < 1) attr.gradRepCnt = 1;
}

bool CGradObj::copy(const CGradObj& src)
{
    copyGradAttr(src.attr);
    // The object keeps its own id; only attributes and stops are taken.
    return src.crsg->CopyAll(*crsg);
}

int32_t CGradObj::setNewID()
{
    const int32_t old = Fid;
    Fid = nextGradId();
    return old;
}

bool CGradObj::switchEnbGradAttr(bool sw)
{
    const bool old = attr.enbAttr != 0;
    attr.enbAttr = sw ? 1 : 0;
    return old;
}
