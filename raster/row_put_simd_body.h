// The SIMD row kernels, written once in the lanes of raster/row_put_simd_ops.h
// and included by raster/row_put_simd.cpp once per instruction set, after its
// Ops. Every kernel gives exactly the bytes of its put; the reasons are in
// the comments of raster/row_put_simd.cpp.

typedef Ops::V V;
typedef Ops::F F;
constexpr int P = Ops::kPixels;

// floor(t / 255) for 0 <= t <= 65025: (t * 32897) >> 23, as the puts compute it.
[[gnu::always_inline]] inline V div255(V t)
{
#ifdef ROW_PUT_XDIV
    // (t + 1 + (t >> 8)) >> 8 is the same for every such t, without a product.
    return Ops::srl16<8>(Ops::add16(Ops::add16(t, Ops::set16(1)), Ops::srl16<8>(t)));
#else
    return Ops::srl16<7>(Ops::mulhi16(t, Ops::set16(32897)));
#endif
}

// B(d, s) of the per-channel kinds on 16-bit lanes, clamped to 0..255 as the puts clamp it.
template <Kind K>
[[gnu::always_inline]] inline V blendOf(V d, V s)
{
    const V k255 = Ops::set16(255);
    if constexpr (K == kScreen) return Ops::sub16(Ops::add16(d, s), div255(Ops::mul16(d, s)));
    if constexpr (K == kDifference) return Ops::or_(Ops::subs16(d, s), Ops::subs16(s, d));
    if constexpr (K == kExclusion)
        return Ops::min16(Ops::sub16(Ops::add16(s, d), Ops::sll16<1>(div255(Ops::mul16(d, s)))), k255);
    if constexpr (K == kDarken) return Ops::min16(d, s);
    if constexpr (K == kLighten) return Ops::max16(d, s);
    if constexpr (K == kLinearLight)
        return Ops::min16(Ops::subs16(Ops::add16(d, Ops::sll16<1>(s)), Ops::set16(256)), k255);
    if constexpr (K == kPinLight)
        return Ops::min16(Ops::sll16<1>(s), Ops::max16(d, Ops::subs16(Ops::sll16<1>(s), k255)));
    if constexpr (K == kOverlay || K == kHardLight) {
        // The chosen half stays within 0..65025 (2 * 127 * 255 at most); the
        // other half may wrap and is masked away.
        const V high = Ops::gt16(K == kOverlay ? d : s, Ops::set16(127));
        const V screen = Ops::sub16(Ops::set16(65025), Ops::sll16<1>(Ops::mul16(Ops::sub16(k255, d), Ops::sub16(k255, s))));
        const V mul = Ops::sll16<1>(Ops::mul16(d, s));
        return div255(Ops::or_(Ops::and_(high, screen), Ops::andnot(high, mul)));
    }
    return d;
}

// The new colour lanes of one widened half, d moving by weight w (0 in the alpha lanes).
template <Kind K>
[[gnu::always_inline]] inline V combine(V d, V s, V w)
{
    const V k255 = Ops::set16(255);
    // d * (255 - w) + b * w is 255 * d + (b - d) * w: the lanes wrap on the
    // way (b - d is negative, or the product large), but the sum lies in
    // 0..65025 and wraps back to itself, with one product instead of two.
    auto towards = [&](V b) { return div255(Ops::add16(Ops::sub16(Ops::sll16<8>(d), d), Ops::mul16(Ops::sub16(b, d), w))); };
    if constexpr (K == kNormal)
        return towards(s);
    else if constexpr (K == kMultiply)
        return div255(Ops::mul16(d, Ops::sub16(k255, div255(Ops::mul16(Ops::sub16(k255, s), w)))));
    else
        return towards(blendOf<K>(d, s));
}

// The kernels work a pixel's bytes in two sets of 16-bit lanes: the even
// bytes (B and R) and the odd ones (G and A), each byte in the low half of
// its lane, so that no byte moves between lanes. The alpha lane's weight is
// 0, which leaves the destination alpha as every put leaves it.

// The weight lanes of the pixels sv: the opacity a, with SA a times each
// pixel's alpha / 255.
template <bool SA>
[[gnu::always_inline]] inline void weightsOf(V sv, uint32_t a, V& we, V& wo)
{
    if constexpr (!SA) {
        we = Ops::set32(a | a << 16), wo = Ops::set32(a);
    } else {
        // Each pixel's alpha times a in the low lane of its odd pair (a
        // times 0 in the alpha lane), then copied to both even lanes.
        wo = div255(Ops::mul16(Ops::template srl32<24>(sv), Ops::set32(a)));
        we = Ops::or_(wo, Ops::template sll32<16>(wo));
    }
}

// P pixels at dp take sv with the opacity a (times each source alpha when SA).
template <Kind K, bool SA>
[[gnu::always_inline]] inline void step(uint8_t* dp, V sv, uint32_t a)
{
    // Source pixels all transparent weigh nothing.
    if constexpr (SA)
        if (Ops::zeroBytes(Ops::and_(sv, Ops::set32(0xFF000000u))) == Ops::kAllBytes) return;
    const V low = Ops::set16(0x00FF);
    const V se = Ops::and_(sv, low), so = Ops::template srl16<8>(sv);
    V we, wo;
    weightsOf<SA>(sv, a, we, wo);
    const V dv = Ops::load(dp);
    if constexpr (K == kAdd || K == kSub || K == kSubNeg) {
        // The byte operations saturate at 255 and at 0 as the puts do.
        const V k255 = Ops::set16(255);
        const V xe = K == kSubNeg ? Ops::sub16(k255, se) : se;
        const V xo = K == kSubNeg ? Ops::sub16(k255, so) : so;
        const V x = Ops::or_(div255(Ops::mul16(xe, we)), Ops::template sll16<8>(div255(Ops::mul16(xo, wo))));
        Ops::store(dp, K == kAdd ? Ops::adds8(dv, x) : Ops::subs8(dv, x));
    } else {
        const V de = Ops::and_(dv, low), dO = Ops::template srl16<8>(dv);
        Ops::store(dp, Ops::or_(combine<K>(de, se, we), Ops::template sll16<8>(combine<K>(dO, so, wo))));
    }
}

// The pixels of a cache line.
constexpr int32_t kLine = 16;

// n pixels of a row. With dn and sn given, each line worked first asks for
// the line at the same place of dn and sn: the next piece of a walk, whose
// memory the processor's own prefetch cannot foresee (each block is a buffer
// of its own). A run asks for nothing within itself: the processor follows a
// run better alone, and requests ahead in it cost a quarter of the rate.
template <Kind K, bool SA>
[[gnu::always_inline]] inline void rowBody(psBGRA d, const sBGRA* s, int32_t n, uint32_t a, psBGRA dn = nullptr,
                                           const sBGRA* sn = nullptr)
{
    // Weight 0 changes no pixel in any kind.
    if (a == 0) return;
    int32_t i = 0;
    if (dn) {
        for (; i + kLine <= n; i += kLine) {
            __builtin_prefetch(sn + i);
            __builtin_prefetch(dn + i);
            for (int32_t j = 0; j < kLine; j += P)
                step<K, SA>(reinterpret_cast<uint8_t*>(d + i + j), Ops::load(s + i + j), a);
        }
    }
    for (; i + P <= n; i += P) step<K, SA>(reinterpret_cast<uint8_t*>(d + i), Ops::load(s + i), a);
    for (; i < n; ++i) putOf<K, SA>()(d + i, s[i].all, a);
}

template <Kind K, bool SA>
[[gnu::always_inline]] inline void fillBody(psBGRA d, uint32_t col, int32_t n, uint32_t a)
{
    if (a == 0) return;
    const V sv = Ops::set32(col);
    int32_t i = 0;
    for (; i + P <= n; i += P) step<K, SA>(reinterpret_cast<uint8_t*>(d + i), sv, a);
    for (; i < n; ++i) putOf<K, SA>()(d + i, col, a);
}

// ---- the modes put through a blend colour ----
//
// Their put is the normal put of T = source alpha | B(d, s): T is computed
// for a stretch of the row, then the normal kernel runs on it.

struct Channels {
    F r, g, b;
};

[[gnu::always_inline]] inline Channels channelsOf(V v)
{
    const V m = Ops::set32(255);
    return Channels{Ops::toF(Ops::and_(Ops::srl32<16>(v), m)), Ops::toF(Ops::and_(Ops::srl32<8>(v), m)),
                    Ops::toF(Ops::and_(v, m))};
}

[[gnu::always_inline]] inline F truncF(F x) { return Ops::toF(Ops::toI(x)); }

// (r * 19595 + g * 38469 + b * 7472) >> 16. Every sum is an integer below
// 2^24, exact in a float; truncation equals the shift for sums >= 0.
[[gnu::always_inline]] inline F lumaF(F r, F g, F b)
{
    const F sum = Ops::addF(Ops::addF(Ops::mulF(r, Ops::setF(19595.f)), Ops::mulF(g, Ops::setF(38469.f))),
                            Ops::mulF(b, Ops::setF(7472.f)));
    return truncF(Ops::mulF(sum, Ops::setF(1.f / 65536.f)));
}

[[gnu::always_inline]] inline F maxOf3(const Channels& c) { return Ops::maxF(Ops::maxF(c.r, c.g), c.b); }
[[gnu::always_inline]] inline F minOf3(const Channels& c) { return Ops::minF(Ops::minF(c.r, c.g), c.b); }

// One channel of blendOps::setLumSat after its r, g, b (x), for the lanes in
// case A (mx + delta > 255, divisor m) or B (delta < 0, divisor l) or neither.
// Numerators stay below 2^16 in size, so the correctly rounded float quotient
// truncates to the integer quotient (C's, towards zero).
[[gnu::always_inline]] inline F lumSatChannel(F x, F mx, F L, F delta, F caseA, F caseB, F den)
{
    const F k255 = Ops::setF(255.f);
    const F num = Ops::selF(caseA, Ops::mulF(Ops::subF(mx, x), Ops::subF(k255, L)), Ops::mulF(x, L));
    const F q = truncF(Ops::divF(num, den));
    const F v = Ops::selF(caseA, Ops::subF(k255, q), Ops::selF(caseB, q, Ops::addF(x, delta)));
    return Ops::minF(Ops::maxF(v, Ops::setF(0.f)), k255);
}

// blendOps::setLumSat(c, S, L) on P pixels; Same when S is c's own saturation.
// Its grey case (S or the chroma 0) needs no lanes of its own: r, g and b are
// then 0, and each of the three cases gives L.
template <bool Same>
[[gnu::always_inline]] inline Channels setLumSatF(const Channels& c, F S, F L)
{
    const F zero = Ops::setF(0.f), one = Ops::setF(1.f);
    const F mn = minOf3(c), mx = maxOf3(c);
    Channels r{Ops::subF(c.r, mn), Ops::subF(c.g, mn), Ops::subF(c.b, mn)};
    if constexpr (!Same) {
        const F den = Ops::maxF(Ops::subF(mx, mn), one);
        r.r = truncF(Ops::divF(Ops::mulF(r.r, S), den));
        r.g = truncF(Ops::divF(Ops::mulF(r.g, S), den));
        r.b = truncF(Ops::divF(Ops::mulF(r.b, S), den));
    }
    const F l = lumaF(r.r, r.g, r.b);
    const F delta = Ops::subF(L, l);
    const F caseA = Ops::gtF(Ops::addF(mx, delta), Ops::setF(255.f));
    const F caseB = Ops::gtF(zero, delta);
    // max(1, luma of mx - r): a negative sum truncates to 0 or below, as its shift does.
    const F m = Ops::maxF(one, lumaF(Ops::subF(mx, r.r), Ops::subF(mx, r.g), Ops::subF(mx, r.b)));
    const F den = Ops::selF(caseA, m, Ops::selF(caseB, l, one));
    return Channels{lumSatChannel(r.r, mx, L, delta, caseA, caseB, den),
                    lumSatChannel(r.g, mx, L, delta, caseA, caseB, den),
                    lumSatChannel(r.b, mx, L, delta, caseA, caseB, den)};
}

// T of the hue, saturation, colour and luminosity puts for P pixels.
template <Kind K>
[[gnu::always_inline]] inline V hslColour(V dv, V sv)
{
    const Channels d = channelsOf(dv), s = channelsOf(sv);
    Channels t;
    if constexpr (K == kHue) t = setLumSatF<false>(s, Ops::subF(maxOf3(d), minOf3(d)), lumaF(d.r, d.g, d.b));
    if constexpr (K == kSaturation) t = setLumSatF<false>(d, Ops::subF(maxOf3(s), minOf3(s)), lumaF(d.r, d.g, d.b));
    if constexpr (K == kColor) t = setLumSatF<true>(s, Ops::subF(maxOf3(s), minOf3(s)), lumaF(d.r, d.g, d.b));
    if constexpr (K == kLuminosity) t = setLumSatF<true>(d, Ops::subF(maxOf3(d), minOf3(d)), lumaF(s.r, s.g, s.b));
    const V rgb = Ops::or_(Ops::or_(Ops::sll32<16>(Ops::toI(t.r)), Ops::sll32<8>(Ops::toI(t.g))), Ops::toI(t.b));
    return Ops::or_(rgb, Ops::and_(sv, Ops::set32(0xFF000000u)));
}

// t[i] = source alpha | B(d[i], s[i]) for n pixels (s[0] for all when Fill).
template <Kind K, bool Fill>
[[gnu::always_inline]] inline void blendColours(sBGRA* t, const sBGRA* d, const sBGRA* s, int32_t n)
{
    if constexpr (K >= kHue) {
        int32_t i = 0;
        if constexpr (Fill) {
            const V sv = Ops::set32(s[0].all);
            for (; i + P <= n; i += P) Ops::store(t + i, hslColour<K>(Ops::load(d + i), sv));
        } else {
            for (; i + P <= n; i += P) Ops::store(t + i, hslColour<K>(Ops::load(d + i), Ops::load(s + i)));
        }
        if (i < n) {
            // The last pixels through a padded copy; only the n - i first are used.
            alignas(32) sBGRA dt[P] = {}, st[P] = {}, tt[P];
            for (int32_t j = 0; j < n - i; ++j) {
                dt[j] = d[i + j];
                st[j] = Fill ? s[0] : s[i + j];
            }
            Ops::store(tt, hslColour<K>(Ops::load(dt), Ops::load(st)));
            for (int32_t j = 0; j < n - i; ++j) t[i + j] = tt[j];
        }
    } else {
        const uint8_t* lut = channelTable(K);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t dc = d[i].all, sc = s[Fill ? 0 : i].all;
            t[i].all = (sc & 0xFF000000u) | uint32_t(lut[((dc >> 8) & 0xFF00) | ((sc >> 16) & 255)]) << 16 |
                       uint32_t(lut[(dc & 0xFF00) | ((sc >> 8) & 255)]) << 8 |
                       uint32_t(lut[((dc << 8) & 0xFF00) | (sc & 255)]);
        }
    }
}

template <Kind K, bool SA, bool Fill>
[[gnu::always_inline]] inline void stagedBody(psBGRA d, const sBGRA* s, int32_t n, uint32_t a, psBGRA dn = nullptr,
                                              const sBGRA* sn = nullptr)
{
    if (a == 0) return;
    constexpr int32_t kStretch = 64;
    alignas(64) sBGRA t[kStretch];
    for (int32_t i = 0; i < n; i += kStretch) {
        const int32_t m = n - i < kStretch ? n - i : kStretch;
        if (dn)
            for (int32_t j = 0; j < m; j += kLine) {
                __builtin_prefetch(sn + i + j);
                __builtin_prefetch(dn + i + j);
            }
        blendColours<K, Fill>(t, d + i, Fill ? s : s + i, m);
        rowBody<kNormal, SA>(d + i, t, m, a);
    }
}

template <Kind K, bool SA>
void row(psBGRA d, const sBGRA* s, int32_t n, uint32_t a)
{
    if constexpr (K >= kSoftLight)
        stagedBody<K, SA, false>(d, s, n, a & 255);
    else
        rowBody<K, SA>(d, s, n, a & 255);
}

template <Kind K, bool SA>
[[gnu::always_inline]] inline void rectRows(psBGRA d, int32_t dStride, const sBGRA* s, int32_t sStride, int32_t w,
                                            int32_t h, uint32_t a, psBGRA dn, const sBGRA* sn)
{
    for (int32_t y = 0; y < h; ++y) {
        const int32_t dy = y * dStride, sy = y * sStride;
        if constexpr (K >= kSoftLight)
            stagedBody<K, SA, false>(d + dy, s + sy, w, a, dn ? dn + dy : nullptr, dn ? sn + sy : nullptr);
        else
            rowBody<K, SA>(d + dy, s + sy, w, a, dn ? dn + dy : nullptr, dn ? sn + sy : nullptr);
    }
}

template <Kind K, bool SA>
void rect(psBGRA d, int32_t dStride, const sBGRA* s, int32_t sStride, int32_t w, int32_t h, uint32_t a, psBGRA dn,
          const sBGRA* sn)
{
    a &= 255;
    // A block's width, the piece of a walk onto a flat image: with the width
    // known the row's loops unroll, which is worth a tenth of that walk's
    // rate. (The staged kinds work through a buffer and gain little.)
    if constexpr (K < kSoftLight) {
        if (w == 32) {
            rectRows<K, SA>(d, dStride, s, sStride, 32, h, a, dn, sn);
            return;
        }
    }
    rectRows<K, SA>(d, dStride, s, sStride, w, h, a, dn, sn);
}

template <Kind K, bool SA>
void fill(psBGRA d, uint32_t col, int32_t n, uint32_t a)
{
    if constexpr (K >= kSoftLight) {
        sBGRA c;
        c.all = col;
        stagedBody<K, SA, true>(d, &c, n, a & 255);
    } else {
        fillBody<K, SA>(d, col, n, a & 255);
    }
}
