// A filter event from outside: byte 0 the group, byte 1 the code, byte 2 the
// player's protection value (bit 0; bit 1 hands the floor entry a 5 x 3
// texture image for both planes), the rest the packet's payload. It replays onto a
// small headless paper with a partial selection through the filter replay
// entries, which must refuse what they cannot apply and never read or write
// outside their images.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "document/flow_image.h"
#include "document/paper.h"
#include "filters/flt4.h"
#include "raster/mtc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    auto paper = TPaper::Create(nullptr);
    if (!paper) return 0;
    TFlowImage flow(paper.get());
    if (!paper->eventEditCreate("fuzz.lvn", &flow, 9, 7, 9, 7, 72, false, false)) return 0;
    CBlockVMTC* img = paper->getLayerData(0)->imageTC;
    uint32_t v = 7;
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            v = v * 134775813u + 1u;
            img->setPixel(x, y, v);
        }
    if (CMaskData* md = paper->maskMngr->getActiveMask(); md && md->createMask(6, 5))
        for (int32_t y = 1; y < 5; ++y)
            for (int32_t x = 1; x < 6; ++x) md->maskTC->setPixel(x, y, uint8_t(40 * x));
    paper->setFlow(&flow, 0, true);
    flt4::SFilterPacket pkt{data[0], data[1], size > 3 ? data + 3 : nullptr, uint32_t(size - 3)};
    TMTC tex(5, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) tex.seekBGRA(x, y)->all = 0x80402010u * uint32_t(x + 3 * y + 1);
    if (data[2] & 2) pkt.floorTex[0] = pkt.floorTex[1] = &tex;
    std::string report;
    flt4::playFilterPacket(*paper, &flow, pkt, data[2] & 1, false, &report);
    return 0;
}
