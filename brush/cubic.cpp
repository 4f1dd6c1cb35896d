/*
 * Hermite endpoint values and slopes become power-basis cubic coefficients, evaluated directly in
 * float.
 */
#include "brush/cubic.h"

namespace Paper {

void hermiteCoefficients(float p0, float m0, float p1, float m1, float& a, float& b, float& c, float& d)
{
    // Example: p0=0, m0=0, p1=1, m1=0 gives a=-2, b=3, c=d=0; t=0.5 evaluates to 0.5.
    a = 2.0f * p0 - 2.0f * p1 + m0 + m1;
    b = -3.0f * p0 + 3.0f * p1 - 2.0f * m0 - m1;
    c = m0;
    d = p0;
}

// Arguments run from the constant term up, the reverse of hermiteCoefficients' output order.
float evalCubic(float t, float d, float c, float b, float a)
{
    return a * t * t * t + b * t * t + c * t + d;
}

}  // namespace Paper
