#pragma once

#include <cmath>
#include <numbers>

namespace korvane {

// A second-order filter section (transposed direct form II) with the usual audio-cookbook
// designs; enough to shape noise and tones into drum sounds.
class Biquad {
  public:
    static Biquad lowPass(double frequency, double q, double sampleRate) {
        return design(frequency, q, sampleRate, Kind::kLowPass);
    }
    static Biquad highPass(double frequency, double q, double sampleRate) {
        return design(frequency, q, sampleRate, Kind::kHighPass);
    }
    // Constant peak gain of 1 at the centre frequency.
    static Biquad bandPass(double frequency, double q, double sampleRate) {
        return design(frequency, q, sampleRate, Kind::kBandPass);
    }

    double process(double x) {
        const double y = m_b0 * x + m_z1;
        m_z1 = m_b1 * x - m_a1 * y + m_z2;
        m_z2 = m_b2 * x - m_a2 * y;
        return y;
    }

  private:
    enum class Kind { kLowPass, kHighPass, kBandPass };

    static Biquad design(double frequency, double q, double sampleRate, Kind kind) {
        // Keep the design stable for any request: below Nyquist, positive Q.
        const double f = std::fmin(std::fmax(frequency, 10.0), sampleRate * 0.45);
        const double w0 = 2.0 * std::numbers::pi * f / sampleRate;
        const double alpha = std::sin(w0) / (2.0 * std::fmax(q, 0.05));
        const double cosw = std::cos(w0);
        double b0 = 0, b1 = 0, b2 = 0;
        switch (kind) {
            case Kind::kLowPass:
                b0 = (1 - cosw) / 2;
                b1 = 1 - cosw;
                b2 = b0;
                break;
            case Kind::kHighPass:
                b0 = (1 + cosw) / 2;
                b1 = -(1 + cosw);
                b2 = b0;
                break;
            case Kind::kBandPass:
                b0 = alpha;
                b1 = 0;
                b2 = -alpha;
                break;
        }
        const double a0 = 1 + alpha;
        Biquad filter;
        filter.m_b0 = b0 / a0;
        filter.m_b1 = b1 / a0;
        filter.m_b2 = b2 / a0;
        filter.m_a1 = -2 * cosw / a0;
        filter.m_a2 = (1 - alpha) / a0;
        return filter;
    }

    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_z1 = 0, m_z2 = 0;
};

}  // namespace korvane
