// The radix-2 FFT the voice profiles measure pitch and spectrum with.
#pragma once
#include <cstddef>
#include <vector>

// In-place FFT of a power-of-two length `n` held as separate real and
// imaginary parts; `inverse` leaves out the 1/n. Each butterfly computes
// u + w v and u - w v with w v = (v.re w.re - v.im w.im, v.re w.im + v.im w.re)
// and w = exp(-2 pi i k / len) (its conjugate for the inverse), whatever
// order the butterflies run in, so the result does not depend on how the
// loops are arranged. Safe to call from several threads at once.
void fft(double *re, double *im, size_t n, bool inverse);

// The forward FFT of `count` real values `x` padded with zeros to `n`
// (a power of two, at least 2 count), into `re` and `im`: the same result
// as filling them and calling fft, with less work for the zeros.
void fft_of_real(const double *x, size_t count, double *re, double *im, size_t n);

// In place, the inverse FFT (without the 1/n) of the power spectrum of
// `re` + i `im` (re^2 + im^2 at each bin): the same result as replacing each
// bin by its power and calling fft(re, im, n, true).
void fft_inverse_of_power(double *re, double *im, size_t n);

// Working arrays for a transform, kept by a caller from one to the next.
struct FFT_SCRATCH {
    std::vector<double> re, im;
    void size(size_t n)
    {
        re.resize(n);
        im.resize(n);
    }
};
