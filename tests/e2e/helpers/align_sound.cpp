// Finds where a reference sound starts inside a recording of it and how alike
// the two are from there: the end-to-end tests compare what the program played
// (a real-time capture that begins with some silence and is quieter) with
// DUMB's offline render of the same module.
//
// Usage: align_sound REFERENCE.raw RECORDING.raw MAX_LAG WINDOW
// Both files hold signed 16-bit native-endian mono samples. The lag is sought
// in 0..MAX_LAG samples (recording[i + lag] ~ gain * reference[i]); the
// correlation is taken over the first WINDOW samples of the reference.
// Prints "lag L correlation C gain G window N". Exit status 1 when a file
// cannot be read or the recording is too short for the window at any lag.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

static bool read_samples(const char *path, std::vector<short> *out)
{
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    short block[4096];
    size_t got;
    while ((got = std::fread(block, sizeof(short), 4096, f)) > 0)
        out->insert(out->end(), block, block + got);
    std::fclose(f);
    return true;
}

// Pearson correlation of a[0..n) with b[0..n); 0 when either is flat.
static double correlation(const short *a, const short *b, long n, double *gain)
{
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (long i = 0; i < n; i++) {
        sa += a[i];
        sb += b[i];
        saa += double(a[i]) * a[i];
        sbb += double(b[i]) * b[i];
        sab += double(a[i]) * b[i];
    }
    double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (gain)
        *gain = va > 0 ? std::sqrt(vb / va) : 0;
    if (va <= 0 || vb <= 0)
        return 0;
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

// Sum of magnitudes over blocks of `size` samples: a coarse loudness curve.
static std::vector<short> envelope(const std::vector<short> &s, long size)
{
    std::vector<short> env(s.size() / size);
    for (size_t k = 0; k < env.size(); k++) {
        long sum = 0;
        for (long i = 0; i < size; i++)
            sum += std::labs(s[k * size + i]);
        env[k] = static_cast<short>(sum / size);
    }
    return env;
}

// The lag in 0..max_lag with the best correlation over `window` samples,
// among lags from..to stepping by one; -1 when none fits.
static long best_lag(const std::vector<short> &ref, const std::vector<short> &rec,
                     long from, long to, long window, double *best)
{
    long lag = -1;
    *best = -2;
    for (long l = from < 0 ? 0 : from; l <= to; l++) {
        if (l + window > static_cast<long>(rec.size()) || window > static_cast<long>(ref.size()))
            break;
        double c = correlation(ref.data(), rec.data() + l, window, nullptr);
        if (c > *best) {
            *best = c;
            lag = l;
        }
    }
    return lag;
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s REFERENCE.raw RECORDING.raw MAX_LAG WINDOW\n", argv[0]);
        return 2;
    }
    std::vector<short> ref, rec;
    if (!read_samples(argv[1], &ref) || !read_samples(argv[2], &rec)) {
        std::fprintf(stderr, "align_sound: cannot read the sound files\n");
        return 1;
    }
    long max_lag = std::atol(argv[3]), window = std::atol(argv[4]);
    // Coarse search on loudness curves, then every sample around the winner.
    const long block = 32;
    double best;
    long coarse = best_lag(envelope(ref, block), envelope(rec, block), 0, max_lag / block,
                           window / block, &best);
    if (coarse < 0) {
        std::fprintf(stderr, "align_sound: the recording is too short\n");
        return 1;
    }
    long lag = best_lag(ref, rec, (coarse - 2) * block, (coarse + 2) * block, window, &best);
    if (lag < 0) {
        std::fprintf(stderr, "align_sound: the recording is too short\n");
        return 1;
    }
    double gain;
    double c = correlation(ref.data(), rec.data() + lag, window, &gain);
    std::printf("lag %ld correlation %.4f gain %.4f window %ld\n", lag, c, gain, window);
    return 0;
}
