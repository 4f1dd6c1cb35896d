// The cubic helpers of the oldest line engine: a Hermite segment turned into
// polynomial coefficients, and the polynomial's value. Single precision on
// purpose: old strokes replay through these and must land on the same pixels.
#pragma once

namespace Paper {

// Coefficients of the cubic through start value p0 (slope m0) and end value
// p1 (slope m1) on t = 0..1: a t^3 + b t^2 + c t + d.
void hermiteCoefficients(float p0, float m0, float p1, float m1, float& a, float& b, float& c, float& d);

// a t^3 + b t^2 + c t + d.
float evalCubic(float t, float d, float c, float b, float a);

}  // namespace Paper
