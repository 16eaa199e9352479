// The FFT: against a direct DFT, against the plain radix-2 loop bit for bit
// (the voice profiles must not move when the transform is rearranged), its
// real-input and power-spectrum forms against the general one, and per
// thread.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <thread>
#include <vector>

#include "analysis/fft.h"

namespace {

using Complex = std::complex<double>;

struct SPLIT {
    std::vector<double> re, im;
};

// Deterministic values in -1 .. 1, negative zeros first and fourth: a zero's
// sign is what a careless shortcut over the padding would lose.
std::vector<double> values(size_t n, uint32_t seed)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        v[i] = ((int)(seed >> 8) % 65536 - 32768) / 32768.0;
    }
    for (size_t i : {0, 3})
        if (i < n)
            v[i] = -0.0;
    return v;
}

// The textbook loop, on std::complex, every butterfly u +- w v with
// w v = (v.re w.re - v.im w.im, v.re w.im + v.im w.re).
void plain_radix2(std::vector<Complex> &a, bool inverse)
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
    for (size_t len = 2; len <= n; len <<= 1)
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; k++) {
                Complex w = std::polar(1.0, -2 * M_PI * (double)(k * (n / len)) / (double)n);
                if (inverse)
                    w = std::conj(w);
                Complex v = a[i + k + len / 2];
                Complex t(v.real() * w.real() - v.imag() * w.imag(), v.real() * w.imag() + v.imag() * w.real());
                Complex u = a[i + k];
                a[i + k] = Complex(u.real() + t.real(), u.imag() + t.imag());
                a[i + k + len / 2] = Complex(u.real() - t.real(), u.imag() - t.imag());
            }
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

const size_t SIZES[] = {1, 2, 4, 8, 16, 32, 64, 128, 2048, 8192};

TEST(Fft, MatchesADirectTransformAndTheInverseUndoesIt)
{
    for (size_t n : {1, 2, 4, 8, 32, 256}) {
        SCOPED_TRACE(n);
        std::vector<double> re = values(n, 1), im = values(n, 2);
        SPLIT x = {re, im};
        fft(x.re.data(), x.im.data(), n, false);
        for (size_t k = 0; k < n; k++) {
            std::complex<long double> sum = 0;
            for (size_t j = 0; j < n; j++)
                sum += std::complex<long double>(re[j], im[j]) *
                       std::polar(1.0L, -2 * 3.141592653589793238462643383279L * (long double)(j * k % n) / n);
            EXPECT_NEAR(x.re[k], (double)sum.real(), 1e-12 * n);
            EXPECT_NEAR(x.im[k], (double)sum.imag(), 1e-12 * n);
        }
        fft(x.re.data(), x.im.data(), n, true);
        for (size_t j = 0; j < n; j++) {
            EXPECT_NEAR(x.re[j] / n, re[j], 1e-14);
            EXPECT_NEAR(x.im[j] / n, im[j], 1e-14);
        }
    }
}

TEST(Fft, ComputesWhatThePlainLoopComputesBitForBit)
{
    for (size_t n : SIZES)
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (inverse ? " inverse" : " forward"));
            SPLIT x = {values(n, 3), values(n, 4)};
            std::vector<Complex> plain(n);
            for (size_t i = 0; i < n; i++)
                plain[i] = Complex(x.re[i], x.im[i]);
            plain_radix2(plain, inverse);
            fft(x.re.data(), x.im.data(), n, inverse);
            SPLIT want = {std::vector<double>(n), std::vector<double>(n)};
            for (size_t i = 0; i < n; i++)
                want.re[i] = plain[i].real(), want.im[i] = plain[i].imag();
            EXPECT_TRUE(same_bits(x.re, want.re));
            EXPECT_TRUE(same_bits(x.im, want.im));
        }
}

// The shortcuts for zero padding and for a power spectrum give exactly what
// filling the arrays and transforming them gives, whatever the fill: none,
// part, exactly half (every odd bit-reversed place a zero) or more than half.
TEST(Fft, RealInputAndPowerSpectrumFormsMatchTheGeneralOne)
{
    for (size_t n : SIZES)
        for (size_t count : {(size_t)0, n / 2 > 0 ? n / 2 - 1 : 0, n / 2, n}) {
            SCOPED_TRACE(testing::Message() << n << " with " << count);
            std::vector<double> x = values(count, 5);
            SPLIT general = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
            std::copy(x.begin(), x.end(), general.re.begin());
            fft(general.re.data(), general.im.data(), n, false);
            SPLIT real = {std::vector<double>(n, 7.0), std::vector<double>(n, 7.0)};
            fft_of_real(x.data(), count, real.re.data(), real.im.data(), n);
            EXPECT_TRUE(same_bits(real.re, general.re));
            EXPECT_TRUE(same_bits(real.im, general.im));

            for (size_t k = 0; k < n; k++) {
                general.re[k] = general.re[k] * general.re[k] + general.im[k] * general.im[k];
                general.im[k] = 0.0;
            }
            fft(general.re.data(), general.im.data(), n, true);
            fft_inverse_of_power(real.re.data(), real.im.data(), n);
            EXPECT_TRUE(same_bits(real.re, general.re));
            EXPECT_TRUE(same_bits(real.im, general.im));
        }
}

// Threads transforming at different sizes at once each get what one thread
// alone gets: the kept twiddles and reversals are no shared state to race on.
TEST(Fft, ThreadsAtDifferentSizesGetTheSameResults)
{
    auto run = [](size_t n, std::vector<double> *out) {
        for (int round = 0; round < 20; round++) {
            size_t size = round % 2 ? n : 64;
            SPLIT x = {values(size, 6), values(size, 7)};
            fft(x.re.data(), x.im.data(), size, false);
            if (size == n)
                *out = x.re;
        }
    };
    std::vector<double> alone_a, alone_b, a, b;
    run(4096, &alone_a);
    run(512, &alone_b);
    std::thread ta(run, 4096, &a), tb(run, 512, &b);
    ta.join();
    tb.join();
    EXPECT_TRUE(same_bits(a, alone_a));
    EXPECT_TRUE(same_bits(b, alone_b));
}

}  // namespace
