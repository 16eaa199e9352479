// The radix-2 FFT: decimation in time over bit-reversed input, the real and
// imaginary parts apart so that the butterflies of a stage run as vectors.
#include "analysis/fft.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The twiddles of every stage up to the largest size asked for, each
// stage's contiguous: the stage of butterflies `half` apart holds
// exp(-2 pi i k / (2 half)) for k < half from index half - 1. A stage's
// twiddles are the same whatever the transform's size (the angle's scaling
// by a power of two is exact), so a larger size only appends stages. Kept
// per thread: the program may analyse beside its window.
struct TWIDDLES {
    size_t most_half = 0;
    std::vector<double> re, im, conj_im;
};

const TWIDDLES &twiddles_for(size_t n)
{
    static thread_local TWIDDLES t;
    while (t.most_half < n / 2) {
        size_t half = t.most_half ? 2 * t.most_half : 1, len = 2 * half;
        for (size_t k = 0; k < half; k++) {
            std::complex<double> w = std::polar(1.0, -2 * M_PI * (double)k / (double)len);
            t.re.push_back(w.real());
            t.im.push_back(w.imag());
            t.conj_im.push_back(std::conj(w).imag());
        }
        t.most_half = half;
    }
    return t;
}

// The helpers are always inlined into the stages, so the wider vectors never
// cross a call and the warning that their passing differs without AVX does
// not apply.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define FFT_INLINE inline __attribute__((always_inline))

typedef double PAIR __attribute__((vector_size(16)));
typedef double QUAD __attribute__((vector_size(32)));

template <typename V> FFT_INLINE V load(const double *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> FFT_INLINE void store(double *p, const V &v)
{
    std::memcpy(p, &v, sizeof v);
}

// One stage's butterflies `half` apart (half a multiple of the vector's
// width, so neighbours share every operation).
template <typename V>
FFT_INLINE void stage_by_vectors(double *re, double *im, size_t n, size_t half, const double *wr, const double *wi)
{
    const size_t width = sizeof(V) / sizeof(double);
    for (size_t i = 0; i < n; i += 2 * half) {
        double *ur = re + i, *ui = im + i, *vr = ur + half, *vi = ui + half;
        for (size_t k = 0; k < half; k += width) {
            V w_re = load<V>(wr + k), w_im = load<V>(wi + k);
            V a_re = load<V>(vr + k), a_im = load<V>(vi + k);
            V t_re = a_re * w_re - a_im * w_im;
            V t_im = a_re * w_im + a_im * w_re;
            V u_re = load<V>(ur + k), u_im = load<V>(ui + k);
            store(ur + k, u_re + t_re);
            store(ui + k, u_im + t_im);
            store(vr + k, u_re - t_re);
            store(vi + k, u_im - t_im);
        }
    }
}

// One butterfly of vectors: u + w v into u, u - w v into v.
template <typename V> FFT_INLINE void butterfly(V &u_re, V &u_im, V &v_re, V &v_im, const V &w_re, const V &w_im)
{
    V t_re = v_re * w_re - v_im * w_im;
    V t_im = v_re * w_im + v_im * w_re;
    v_re = u_re - t_re;
    v_im = u_im - t_im;
    u_re = u_re + t_re;
    u_im = u_im + t_im;
}

// Two stages in one pass, butterflies `half` apart then `2 half` apart
// (half a multiple of the vector's width): each group of four values a quarter of a block apart
// goes through both stages while in registers, every butterfly as it would
// stage by stage.
template <typename V>
FFT_INLINE void two_stages_by_vectors(double *re, double *im, size_t n, size_t half, const double *w1_re,
                                      const double *w1_im, const double *w2_re, const double *w2_im)
{
    const size_t width = sizeof(V) / sizeof(double);
    for (size_t i = 0; i < n; i += 4 * half) {
        double *r0 = re + i, *i0 = im + i;
        for (size_t k = 0; k < half; k += width) {
            V a_re = load<V>(r0 + k), a_im = load<V>(i0 + k);
            V b_re = load<V>(r0 + k + half), b_im = load<V>(i0 + k + half);
            V c_re = load<V>(r0 + k + 2 * half), c_im = load<V>(i0 + k + 2 * half);
            V d_re = load<V>(r0 + k + 3 * half), d_im = load<V>(i0 + k + 3 * half);
            V w_re = load<V>(w1_re + k), w_im = load<V>(w1_im + k);
            butterfly(a_re, a_im, b_re, b_im, w_re, w_im);
            butterfly(c_re, c_im, d_re, d_im, w_re, w_im);
            butterfly(a_re, a_im, c_re, c_im, load<V>(w2_re + k), load<V>(w2_im + k));
            butterfly(b_re, b_im, d_re, d_im, load<V>(w2_re + k + half), load<V>(w2_im + k + half));
            store(r0 + k, a_re), store(i0 + k, a_im);
            store(r0 + k + half, b_re), store(i0 + k + half, b_im);
            store(r0 + k + 2 * half, c_re), store(i0 + k + 2 * half, c_im);
            store(r0 + k + 3 * half, d_re), store(i0 + k + 3 * half, d_im);
        }
    }
}

// The first stage: neighbours, all with the one twiddle.
void stage_of_neighbours(double *re, double *im, size_t n, double w_re, double w_im)
{
    for (size_t i = 0; i < n; i += 2) {
        double a_re = re[i + 1], a_im = im[i + 1];
        double t_re = a_re * w_re - a_im * w_im;
        double t_im = a_re * w_im + a_im * w_re;
        double u_re = re[i], u_im = im[i];
        re[i] = u_re + t_re;
        im[i] = u_im + t_im;
        re[i + 1] = u_re - t_re;
        im[i + 1] = u_im - t_im;
    }
}

// Every stage after the first, `w_im` the imaginary parts of the twiddles
// or of their conjugates: stages 2 and 3 by pairs, the rest by fours. On
// x86-64 a copy for AVX is chosen at run time where the processor has it
// (wider vectors, the same operations: no fused multiply-add). Not in a
// sanitizer build: the choice is made by a resolver that the loader runs
// while it relocates the program, before the sanitizer's runtime has
// started, and the instrumented resolver crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("avx", "default")))
#endif
void stages_from(double *re, double *im, size_t n, const TWIDDLES &t, const double *w_im)
{
    const double *w_re = t.re.data();
    size_t half = 2;
    if (8 <= n) {
        two_stages_by_vectors<PAIR>(re, im, n, half, w_re + half - 1, w_im + half - 1, w_re + 2 * half - 1,
                                    w_im + 2 * half - 1);
        half = 8;
    }
    for (; 4 * half <= n; half <<= 2)
        two_stages_by_vectors<QUAD>(re, im, n, half, w_re + half - 1, w_im + half - 1, w_re + 2 * half - 1,
                                    w_im + 2 * half - 1);
    if (half < n) {
        if (half >= 4)
            stage_by_vectors<QUAD>(re, im, n, half, w_re + half - 1, w_im + half - 1);
        else
            stage_by_vectors<PAIR>(re, im, n, half, w_re + half - 1, w_im + half - 1);
    }
}

// Each index's bit reversal, kept per size and thread: a profile
// alternates between sizes.
const std::vector<uint32_t> &reversal_for(size_t n)
{
    static thread_local std::vector<std::vector<uint32_t>> by_bits;
    size_t bits = 0;
    while (((size_t)1 << bits) < n)
        bits++;
    if (by_bits.size() <= bits)
        by_bits.resize(bits + 1);
    std::vector<uint32_t> &rev = by_bits[bits];
    if (rev.size() != n) {
        rev.assign(n, 0);
        for (size_t i = 1, j = 0; i < n; i++) {
            size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            rev[i] = (uint32_t)j;
        }
    }
    return rev;
}

}  // namespace

void fft(double *re, double *im, size_t n, bool inverse)
{
    if (n < 2)
        return;
    const std::vector<uint32_t> &rev = reversal_for(n);
    for (size_t i = 1; i < n; i++) {
        size_t j = rev[i];
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    const TWIDDLES &t = twiddles_for(n);
    const double *w_im = inverse ? t.conj_im.data() : t.im.data();
    stage_of_neighbours(re, im, n, t.re[0], w_im[0]);
    stages_from(re, im, n, t, w_im);
}

void fft_of_real(const double *x, size_t count, double *re, double *im, size_t n)
{
    if (n < 2 || 2 * count > n) {
        std::fill(re, re + n, 0.0);
        std::fill(im, im + n, 0.0);
        std::copy(x, x + count, re);
        fft(re, im, n, false);
        return;
    }
    // In bit-reversed order every odd place holds a padding zero, so the
    // first stage's butterfly of u and +0 (by the twiddle 1 - 0i) gives
    // u + 0 and u exactly, and every imaginary part +0.
    const std::vector<uint32_t> &rev = reversal_for(n);
    for (size_t i = 0; i < n; i += 2) {
        size_t from = rev[i];
        double u = from < count ? x[from] : 0.0;
        re[i] = u + 0.0;
        re[i + 1] = u;
    }
    std::fill(im, im + n, 0.0);
    const TWIDDLES &t = twiddles_for(n);
    stages_from(re, im, n, t, t.im.data());
}


void fft_inverse_of_power(double *re, double *im, size_t n)
{
    if (n < 2) {
        for (size_t k = 0; k < n; k++) {
            re[k] = re[k] * re[k] + im[k] * im[k];
            im[k] = 0.0;
        }
        return;
    }
    // The powers go straight to their bit-reversed places; with every
    // imaginary part +0 the first stage's butterfly of a and b (by the
    // twiddle 1 + 0i) gives a + b and a - b exactly, imaginary parts +0.
    const std::vector<uint32_t> &rev = reversal_for(n);
    static thread_local std::vector<double> power;
    power.resize(n);
    for (size_t k = 0; k < n; k++)
        power[rev[k]] = re[k] * re[k] + im[k] * im[k];
    for (size_t i = 0; i < n; i += 2) {
        re[i] = power[i] + power[i + 1];
        re[i + 1] = power[i] - power[i + 1];
    }
    std::fill(im, im + n, 0.0);
    const TWIDDLES &t = twiddles_for(n);
    stages_from(re, im, n, t, t.conj_im.data());
}
