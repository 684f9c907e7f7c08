#pragma once

// Internal to the scenes library: the random numbers every scene is drawn from.

#include <algorithm>
#include <cstdint>
#include <random>

#include <QColor>

namespace scenes::detail {

// Uniform numbers from a Mersenne twister, computed here so that scenes are the same everywhere.
class Rng {
public:
    explicit Rng(std::uint32_t seed)
        : engine_(seed)
    {
    }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (double(engine_()) / 4294967296.0); }
    int range(int lo, int hi) { return lo + int(engine_() % std::uint32_t(hi - lo + 1)); } // inclusive
    bool chance(double p) { return uniform(0, 1) < p; }
    QColor grey(int lo, int hi)
    {
        int g = range(lo, hi);
        return QColor(g, g, g);
    }

private:
    std::mt19937 engine_;
};

inline QColor jitter(Rng& rng, QColor c, int amount)
{
    auto j = [&](int v) { return std::clamp(v + rng.range(-amount, amount), 0, 255); };
    return QColor(j(c.red()), j(c.green()), j(c.blue()));
}

} // namespace scenes::detail
