// The radix-2 FFT: the twiddles of the last size asked for are kept, since
// every window of a run has the same size.
#include "analysis/fft.h"

#include <cmath>

namespace {

// a * b without the checks for infinities that std::complex's operator does.
Complex times(Complex a, Complex b)
{
    return Complex(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

}  // namespace

void fft(std::vector<Complex> &a, bool inverse)
{
    size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // The forward twiddles of the last size asked for, kept: every window
    // of a run has the same size. The inverse uses their conjugates.
    static thread_local std::vector<Complex> twiddle;
    if (twiddle.size() != n / 2) {
        twiddle.resize(n / 2);
        for (size_t k = 0; k < n / 2; k++)
            twiddle[k] = std::polar(1.0, -2 * M_PI * (double)k / (double)n);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        size_t stride = n / len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; k++) {
                Complex w = inverse ? std::conj(twiddle[k * stride]) : twiddle[k * stride];
                Complex u = a[i + k], v = times(a[i + k + len / 2], w);
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

