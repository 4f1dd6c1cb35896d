// Small builders and readers of pixel grids shared by the raster tests:
// grids are given and read row by row, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/debug_out.h"
#include "raster/block_vmtc.h"
#include "raster/channel.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

namespace testsupport {

inline sBox box(int x, int y, int w, int h) { return sBox{{{x, y, w, h}}}; }

// Counts the out-of-memory warnings the tiled images make pending (one per
// operation that met a failed commit), in place of the program's queue; the
// pending one is dropped at the end.
class CommitNotices {
public:
    CommitNotices() : m_prev(blockImage::setCommitNotifyProc(&note)) { told() = 0; }
    ~CommitNotices()
    {
        blockImage::setCommitNotifyProc(m_prev);
        blockImage::dropPendingCommitWarning();
    }
    CommitNotices(const CommitNotices&) = delete;
    CommitNotices& operator=(const CommitNotices&) = delete;
    int count() const { return told(); }

private:
    static int& told()
    {
        static int n = 0;
        return n;
    }
    // Not queued: every operation that fails tells again.
    static bool note()
    {
        ++told();
        return false;
    }
    blockImage::TCommitNotifyProc m_prev;
};

inline sRect rect(int x0, int y0, int x1, int y1)
{
    sRect r{};
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1;
    r.y1 = y1;
    return r;
}

// Resizes the image to w x h and writes the grid into it.
inline void loadPixels(TMTC& tc, int w, int h, const std::vector<uint32_t>& px)
{
    ASSERT_TRUE(tc.Resize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) tc.seekBGRA(x, y)->all = px[size_t(y * w + x)];
}

inline void loadPixels(TChannel& ch, int w, int h, const std::vector<uint8_t>& px)
{
    ASSERT_TRUE(ch.Resize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) *ch.seek(x, y) = px[size_t(y * w + x)];
}

inline std::vector<uint32_t> pixelsOf(const TMTC& tc)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < tc.m_dwHeight; ++y)
        for (int x = 0; x < tc.m_dwWidth; ++x) out.push_back(tc.getColor(x, y));
    return out;
}

inline std::vector<uint8_t> pixelsOf(const TChannel& ch)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < ch.m_dwHeight; ++y)
        for (int x = 0; x < ch.m_dwWidth; ++x) out.push_back(ch.getColor(x, y));
    return out;
}

inline std::vector<uint32_t> pixelsOf(const CBlockVMTC& img)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < img.imageSize.y; ++y)
        for (int x = 0; x < img.imageSize.x; ++x) out.push_back(img.getColor(x, y));
    return out;
}

// Collects the debug lines written while it lives.
struct DebugLines {
    std::vector<std::string> lines;
    exUtils::DebugSink old;
    DebugLines() { old = exUtils::setDebugSink([this](const std::string& s) { lines.push_back(s); }); }
    ~DebugLines() { exUtils::setDebugSink(old); }
};

}  // namespace testsupport
