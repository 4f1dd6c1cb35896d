// A nib preset: density profile, nib parameters and attributes, a name and,
// for an image nib, an owned 8-bit picture (0 = full ink, 255 = none) with
// its zoom. Every pen method owns one; the nib builders read it.
//
// Ids come from a counter of the program starting at 1; attaching an image
// draws a new id, so builders that cache by id see a changed picture.
//
// The recorder and the palette hand nibs out as IPenShapeObj; the engines
// take the object itself back from that.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "brush/engine_interfaces.h"
#include "brush/grade_map.h"
#include "brush/pen_param.h"
#include "raster/channel.h"
#include "raster/geometry.h"

class TMTC;

#pragma pack(push, 1)
struct SPenShapeData {
    SGradeMapParam map;
    SPenParam param;
    SPenAttr attr;
};
#pragma pack(pop)
static_assert(sizeof(SPenShapeData) == 29);

typedef SPenShapeData* PPenShapeData;

// Linear profile, 10-pixel round nib, anti-aliased.
void initPenShapeData(SPenShapeData& d);

enum ePenShapeType : int32_t {
    pstStd = 0,
    pstImage = 1,
    pstMaxNum = 2,
};
static_assert(int(pstStd) == int(evBrush::pstStd) && int(pstImage) == int(evBrush::pstImage));

class CPenShapeObj : public IPenShapeObj {
public:
    CPenShapeObj();
    CPenShapeObj(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr);
    explicit CPenShapeObj(const SPenShapeData* data);
    ~CPenShapeObj() override;
    CPenShapeObj(const CPenShapeObj&) = delete;
    CPenShapeObj& operator=(const CPenShapeObj&) = delete;

    int32_t setNewID();
    int32_t __setID(int32_t n);

    // Enables the nib as a standard nib and stores the records given. An
    // attached image stays allocated but is no longer used.
    bool setData(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr);
    bool setData(const SPenShapeData* data);
    void setDataOnly(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr);
    bool getData(SPenShapeData& data) const;
    bool copy(const CPenShapeObj& obj);

    bool hasImage() const override;
    bool hasZoom() const { return hasImage(); }
    bool setGradeMapType(uint8_t t);
    void setRadiusSingle(float v);
    float getRadiusSingle() const;
    int32_t getRadiusIntX100() const { return penParam.radius; }
    float getRadiusMinSingle() const;
    float getRealRadiusSingle() const;
    bool isAntiOff() const { return penAttr.antiOff != 0; }
    bool setAntiOff(bool sw);

    // Frees the image; an enabled standard nib of 10 pixels remains.
    void clearImage();
    // Attaches a copy; false when it cannot be made or has an empty side.
    bool setImage(const TChannel* src, bool ini);
    // The luma of each pixel becomes the nib image (ini true).
    bool setImage(const TMTC* tc);
    // Takes the channel; one with a side of 0 pixels is refused (false) and freed.
    bool attachImage(std::unique_ptr<TChannel> ch, bool ini);
    bool changeZoom(int32_t v);
    float getImageScale() const { return static_cast<float>(zoomRate) / 100.0f; }

    // Properties.
    int32_t ID() const { return Fid; }
    bool isEnable() const override { return enable; }
    // In the recorder's enumeration, which holds the same values.
    evBrush::ePenShapeType getShapeType() const override { return evBrush::ePenShapeType(shapeType); }
    const std::u16string& Name() const { return Fname; }
    void setName(const std::u16string& n) { Fname = n; }
    int32_t getZoomRate() const override { return zoomRate; }
    const sRange& ZoomRange() const { return zoomRng; }
    TChannel* Image() const { return shapeCH.get(); }
    int32_t ImageR() const { return imageRadius; }
    const SGradeMapParam& getGradeMap() const { return gradMap; }
    const SPenParam& getPenParam() const { return penParam; }
    const SPenAttr& getPenAttr() const { return penAttr; }
    void __GradeMap(const SGradeMapParam& v) { gradMap = v; }
    void __PenParam(const SPenParam& v) { penParam = v; }
    void __PenAttr(const SPenAttr& v) { penAttr = v; }
    float RealRadius() const { return getRealRadiusSingle(); }

    // The rest of what the recorder reads.
    int32_t getId() const override { return Fid; }
    sRange getZoomRng() const override { return zoomRng; }
    const TChannel* getShapeCH() const override { return shapeCH.get(); }

    bool enable = false;
    ePenShapeType shapeType = pstStd;
    int32_t Fid = 0;
    SGradeMapParam gradMap{};
    SPenParam penParam{};
    SPenAttr penAttr{};
    std::u16string Fname;
    sRange zoomRng{100, 100};
    int32_t zoomRate = 100;
    std::unique_ptr<TChannel> shapeCH;
    int32_t imageRadius = 0;

private:
    void resetImageFields();
};
