/*
 * Implements the nib preset: copying records in and out, duplication, and attaching or dropping
 * the nib image with its zoom range. Each constructor draws an id from one counter shared by all
 * objects and starts from the default records. The record-taking constructors then enable the nib
 * as a standard nib. Every image attachment ends in attachImage, which sets the zoom range from
 * the picture's sides, picks the zoom, sets the radius from it and draws a fresh id.
 */
#include "brush/pen_shape_obj.h"

#include <algorithm>

#include "raster/mtc.h"

namespace {
int32_t g_penShapeIdCounter = 0;
int32_t nextPenShapeId() { return ++g_penShapeIdCounter; }
}  // namespace

void initPenShapeData(SPenShapeData& d)
{
    initGradeMapParam(d.map);
    initPenParam(d.param, 10.0f);
    initPenAttr(d.attr);
}

CPenShapeObj::CPenShapeObj()
{
    Fid = nextPenShapeId();
    SPenShapeData d;
    initPenShapeData(d);
    // setDataOnly leaves enable false: a default-constructed nib stays disabled until setData or
    // an image enables it.
    setDataOnly(&d.map, &d.param, &d.attr);
}

CPenShapeObj::CPenShapeObj(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr) : CPenShapeObj()
{
    setData(map, prm, atr);
}

CPenShapeObj::CPenShapeObj(const SPenShapeData* data) : CPenShapeObj() { setData(data); }

CPenShapeObj::~CPenShapeObj() = default;

int32_t CPenShapeObj::setNewID()
{
    int32_t old = Fid;
    Fid = nextPenShapeId();
    return old;
}

// Sets any id and answers the old one; the counter is untouched, so later drawn ids may equal it.
int32_t CPenShapeObj::__setID(int32_t n)
{
    int32_t old = Fid;
    Fid = n;
    return old;
}

void CPenShapeObj::setDataOnly(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr)
{
    // A null pointer leaves that record unchanged.
    if (map) gradMap = *map;
    if (prm) penParam = *prm;
    if (atr) penAttr = *atr;
}

bool CPenShapeObj::setData(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr)
{
    enable = true;
    shapeType = pstStd;
    setDataOnly(map, prm, atr);
    return true;
}

bool CPenShapeObj::setData(const SPenShapeData* data)
{
    // Null data still enables the nib and keeps its current records.
    if (!data) return setData(nullptr, nullptr, nullptr);
    return setData(&data->map, &data->param, &data->attr);
}

bool CPenShapeObj::getData(SPenShapeData& data) const
{
    if (!enable) return false;
    data.map = gradMap;
    data.param = penParam;
    data.attr = penAttr;
    return true;
}

bool CPenShapeObj::copy(const CPenShapeObj& obj)
{
    // A disabled source answers false; copying onto itself answers true and changes nothing.
    if (!obj.enable || &obj == this) return obj.enable;
    switch (obj.shapeType) {
    case pstStd:
        shapeCH.reset();
        resetImageFields();
        setData(&obj.gradMap, &obj.penParam, &obj.penAttr);
        break;
    case pstImage:
        // setData first makes the nib standard; setImage with ini false then sets the radius from
        // the default zoom, and changeZoom restores the source's zoom. On failure the nib stays
        // standard with the source's records, and the name is copied only on success.
        setData(&obj.gradMap, &obj.penParam, &obj.penAttr);
        if (!obj.hasImage() || !setImage(obj.shapeCH.get(), false)) return false;
        changeZoom(obj.zoomRate);
        break;
    default: return false;
    }
    Fname = obj.Fname;
    return true;
}

bool CPenShapeObj::hasImage() const { return shapeType == pstImage && shapeCH && shapeCH->isEnable(); }

bool CPenShapeObj::setGradeMapType(uint8_t t)
{
    if (gradMap.mapType == t) return false;
    gradMap.mapType = t;
    return true;
}

void CPenShapeObj::setRadiusSingle(float v) { ::setRadiusSingle(penParam, v); }
float CPenShapeObj::getRadiusSingle() const { return ::getRadiusSingle(penParam); }
float CPenShapeObj::getRadiusMinSingle() const { return static_cast<float>(penParam.radiusMin) / 1000.0f; }

float CPenShapeObj::getRealRadiusSingle() const
{
    // Zoom scale times half the longer side: a picture 200 pixels long at zoom 150 gives 1.5 * 200
    // / 2 = 150.
    if (hasImage()) return getImageScale() * static_cast<float>(imageRadius) / 2.0f;
    return ::getRadiusSingle(penParam);
}

bool CPenShapeObj::setAntiOff(bool sw)
{
    // Answers true only when the state changed.
    if (isAntiOff() == sw) return false;
    ::setAntiOff(penAttr, sw);
    return true;
}

void CPenShapeObj::resetImageFields()
{
    zoomRng = {100, 100};
    zoomRate = 100;
    imageRadius = 0;
}

void CPenShapeObj::clearImage()
{
    shapeCH.reset();
    resetImageFields();
    enable = true;
    shapeType = pstStd;
    // Only the nib parameters return to the 10-pixel defaults; the profile and the attributes are
    // kept.
    initPenParam(penParam, 10.0f);
}

bool CPenShapeObj::setImage(const TChannel* src, bool ini)
{
    if (!src || !src->isEnable()) return false;
    auto ch = std::make_unique<TChannel>(*src);
    // The copy is checked too; a copy without pixels answers false.
    if (!ch->isEnable()) return false;
    return attachImage(std::move(ch), ini);
}

bool CPenShapeObj::setImage(const TMTC* tc)
{
    if (!tc || !tc->isEnable()) return false;
    auto ch = std::make_unique<TChannel>(tc->m_dwWidth, tc->m_dwHeight);
    if (!ch->isEnable()) return false;
    tc->copyLumaTo(ch.get());
    return attachImage(std::move(ch), true);
}

bool CPenShapeObj::attachImage(std::unique_ptr<TChannel> ch, bool ini)
{
    // The zoom range divides by the shorter side.
    if (!ch || !ch->isEnable() || ch->m_dwWidth < 1 || ch->m_dwHeight < 1) return false;
    const int32_t longer = std::max(ch->m_dwWidth, ch->m_dwHeight);
    const int32_t shorter = std::min(ch->m_dwWidth, ch->m_dwHeight);
    shapeCH = std::move(ch);
    enable = true;
    shapeType = pstImage;
    imageRadius = longer;
    // The zoom is in per cent. At the minimum the shorter side keeps about 4 pixels; at the
    // maximum the longer side reaches at most 512 pixels, and the zoom never exceeds 500. For 300
    // x 600 this gives min 1 and max 85, so the zoom is 85. For 2 x 1000 it gives min 200 and max
    // 51, so the zoom is 200.
    zoomRng.min = std::max(400 / shorter, 1);
    zoomRng.max = std::min(51200 / longer, 500);
    // With an inverted range the lower bound wins.
    zoomRate = std::max(std::min(100, zoomRng.max), zoomRng.min);
    // ini rebuilds every parameter from the zoom. Otherwise only the radius changes, stored as
    // zoom times 100 in the hundredths that getRadiusIntX100 reports.
    if (ini)
        initPenParam(penParam, static_cast<float>(zoomRate));
    else
        penParam.radius = zoomRate * 100;
    // The new id makes builders that cache by id rebuild from the new picture.
    setNewID();
    return true;
}

bool CPenShapeObj::changeZoom(int32_t v)
{
    // Refused without an image, for the current zoom, or outside the range.
    if (!hasImage() || v == zoomRate || v < zoomRng.min || v > zoomRng.max) return false;
    zoomRate = v;
    penParam.radius = v * 100;
    return true;
}
