// One recorded stroke of random colour, width and heading, drawn the same way
// by every benchmark that needs a drawing to replay.
#pragma once

#include <cmath>
#include <cstdint>

#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/paper.h"

// A small linear congruential generator: the same drawing on every run.
struct BenchRandom {
    uint32_t state;
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

// Draws samples points on the active layer of a w × h paper; answers the
// number of samples drawn (0 when the paper refused the stroke). box, when
// given, gets the box the stroke painted.
inline int benchRandomStroke(TPaper& paper, TFlowImage& flow, TStroke& st, BenchRandom& rnd, int w, int h,
                             int samples, sBox* box = nullptr)
{
    st.m_drawLayer = paper.ActiveLayer();
    st.m_drawColor = rnd.next() & 0xFFFFFF;
    st.m_penWidth = 3.0f + float(rnd.next() % 12);
    float x = float(rnd.next() % uint32_t(w)), y = float(rnd.next() % uint32_t(h));
    const float dir = float(rnd.next() % 628) / 100.0f;
    if (!paper.strokeBegin(&flow, &st, x, y, 0.3f, true)) return 0;
    for (int k = 1; k < samples; ++k) {
        x += 4.0f * std::cos(dir + 0.02f * float(k));
        y += 4.0f * std::sin(dir + 0.02f * float(k));
        paper.strokeAdd(&flow, &st, x, y, 0.3f + 0.6f * std::sin(3.14f * float(k) / float(samples)), nullptr, true);
    }
    sBox b{};
    paper.strokeEnd(&flow, &st, nullptr, b, true);
    if (box) *box = b;
    return samples;
}
