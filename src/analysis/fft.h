// The radix-2 FFT the voice profiles measure pitch and spectrum with.
#pragma once
#include <complex>
#include <vector>

using Complex = std::complex<double>;

// In-place FFT of a power-of-two length; `inverse` leaves out the 1/n.
void fft(std::vector<Complex> &a, bool inverse);
