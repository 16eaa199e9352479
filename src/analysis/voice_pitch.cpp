// The pitch of a window of frames: the YIN difference function, computed
// through an FFT so that a window costs the same whatever pitch it holds.
#include "analysis/voice_pitch.h"

#include "analysis/fft.h"

namespace {

const double DIP_THRESHOLD = 0.15;  // YIN: the first dip below this is the period

// YIN's cumulative mean normalised difference over lags 1 .. n/2 into `out`,
// from the window's autocorrelation.
void normalised_difference(const std::vector<double> &x, std::vector<double> *out)
{
    size_t n = x.size(), most_lag = n / 2;
    size_t fft_size = 1;
    while (fft_size < 2 * n)
        fft_size <<= 1;
    static thread_local FFT_SCRATCH spectrum;
    spectrum.size(fft_size);
    double *re = spectrum.re.data(), *im = spectrum.im.data();
    fft_of_real(x.data(), n, re, im, fft_size);
    fft_inverse_of_power(re, im, fft_size);
    static thread_local std::vector<double> power;
    power.assign(n + 1, 0.0);  // power[i]: sum of x[j]^2 for j < i
    for (size_t i = 0; i < n; i++)
        power[i + 1] = power[i] + x[i] * x[i];
    std::vector<double> &d = *out;
    d.assign(most_lag + 1, 1.0);
    double running = 0;
    for (size_t lag = 1; lag <= most_lag; lag++) {
        double correlation = re[lag] / (double)fft_size;
        double diff = power[n - lag] + (power[n] - power[lag]) - 2 * correlation;
        running += diff > 0 ? diff : 0;
        d[lag] = running > 0 ? diff * (double)lag / running : 1.0;
    }
}

}  // namespace

PITCH measure_pitch(const std::vector<double> &x)
{
    PITCH none = {0.0, 1.0};
    if (x.size() < SHORTEST_WINDOW)
        return none;
    static thread_local std::vector<double> d;
    normalised_difference(x, &d);
    size_t most_lag = d.size() - 1, best = 0;
    for (size_t lag = 2; lag < most_lag && !best; lag++)
        if (d[lag] < DIP_THRESHOLD) {
            while (lag + 1 < most_lag && d[lag + 1] < d[lag])
                lag++;
            best = lag;
        }
    if (!best) {
        best = 2;
        for (size_t lag = 3; lag < most_lag; lag++)
            if (d[lag] < d[best])
                best = lag;
    }
    double period = (double)best;
    double curve = d[best - 1] - 2 * d[best] + d[best + 1];
    if (curve > 0)
        period += (d[best - 1] - d[best + 1]) / (2 * curve);
    return {period, d[best] < 0 ? 0.0 : d[best]};
}
