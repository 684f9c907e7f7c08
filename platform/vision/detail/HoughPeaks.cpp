#include "platform/vision/detail/HoughPeaks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::vision_detail {

namespace {

// The direction bin of the full turn a gradient points into: the nearest of kThetas (kThetas at
// the very end of the turn), from the library's atan2.
int exactDirectionBin(float gx, float gy)
{
    float phi = std::atan2(gy, gx);
    if (phi < 0)
        phi += 2 * float(CV_PI);
    return int(phi / (2 * float(CV_PI)) * kThetas + 0.5f);
}

// exactDirectionBin, without the library's atan2 wherever the bin is certain: the angle from a
// polynomial within 2e-8 of the arc tangent on 0..1 (reflected into the other octants), worked out
// in floats to within about 1e-6 of it, which is a ten-thousandth of a bin; where that lands within a
// thousandth of a bin of the next, the exact form decides. Every edge pixel's direction is asked for.
int directionBin(float gx, float gy)
{
    constexpr float kUnsure = 1e-3f; // of a bin, either side of a bin's border
    const float ax = std::abs(gx), ay = std::abs(gy);
    const float larger = std::max(ax, ay);
    if (larger == 0)
        return exactDirectionBin(gx, gy);
    // Odd powers 1, 3, ..., 15 of the arc tangent's polynomial, summed from the highest down.
    constexpr std::array<float, 8> kArcTangent = {0.9999993329f, -0.3332985605f, 0.1994653599f, -0.1390853351f,
                                                  0.0964200441f, -0.0559098861f, 0.0218612288f, -0.0040540580f};
    const float a = std::min(ax, ay) / larger, a2 = a * a;
    float sum = kArcTangent[7];
    for (size_t k = 7; k-- > 0;)
        sum = kArcTangent[k] + a2 * sum;
    float angle = a * sum;
    if (ay > ax)
        angle = 0.5f * float(CV_PI) - angle;
    if (gx < 0)
        angle = float(CV_PI) - angle;
    if (gy < 0)
        angle = 2 * float(CV_PI) - angle;
    const float bins = angle * float(kThetas / (2 * CV_PI)) + 0.5f;
    const int bin = int(bins);
    const float within = bins - float(bin);
    return within < kUnsure || within > 1 - kUnsure ? exactDirectionBin(gx, gy) : bin;
}

// The vote table holds, per direction bin, only the distances a pixel of the picture can have
// along it (a picture's corners bound them): about half the cells of a table over every distance
// up to the diagonal either way, to clear and to pass over. A cell outside a row's range has no
// votes.
struct VoteRows {
    std::vector<int> lo, hi; // per direction bin, the least and the greatest distance index kept
    std::vector<std::ptrdiff_t> start; // where the row's cell of distance index 0 would lie
    size_t cells = 0;
};

VoteRows voteRows(const std::array<float, kThetas + 2 * kSpread + 2>& cosT,
                  const std::array<float, kThetas + 2 * kSpread + 2>& sinT, int w, int h, int maxRho)
{
    const int rhos = 2 * maxRho + 1;
    VoteRows rows;
    rows.lo.resize(kThetas);
    rows.hi.resize(kThetas);
    rows.start.resize(kThetas);
    for (int t = 0; t < kThetas; ++t) {
        const float c = cosT[size_t(t + kSpread)], s = sinT[size_t(t + kSpread)];
        int lo = rhos, hi = -1;
        // As a vote works it out; a pixel's distance lies between its corners' (a margin of one
        // for the rounding).
        for (const int x : {0, w - 1})
            for (const int y : {0, h - 1}) {
                const int r = int(float(x) * c + float(y) * s + float(maxRho) + 0.5f);
                lo = std::min(lo, r);
                hi = std::max(hi, r);
            }
        rows.lo[size_t(t)] = std::max(0, lo - 1);
        rows.hi[size_t(t)] = std::min(rhos - 1, hi + 1);
        rows.start[size_t(t)] = std::ptrdiff_t(rows.cells) - rows.lo[size_t(t)];
        rows.cells += size_t(rows.hi[size_t(t)] - rows.lo[size_t(t)] + 1);
    }
    return rows;
}

// houghPeaks with `Count` holding a cell's votes: its voters lie on a strip a pixel wide, at most
// two in any row or column, so fewer than 2 · maxRho; 16 bits where that fits, half the table to
// clear and pass over.
template <typename Count>
std::vector<HoughPeak> peaksCounted(const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy, int maxRho, int least)
{
    const int rhos = 2 * maxRho + 1;
    // Per direction bin round the full turn, from kSpread bins before the first to kSpread after
    // the last (an edge pixel's own bin is 0..kThetas): its cosine, sine and row of the table,
    // so that the bins an edge pixel votes in are in a row without wrapping round.
    constexpr int kBins = kThetas + 2 * kSpread + 1;
    constexpr size_t kVoted = 2 * kSpread + 1; // bins an edge pixel votes in
    static_assert(kVoted % 4 == 3, "the distances are worked out four at a time, the last four reading one bin on");
    // With a bin more at the end, read (not used) when the last bin is voted in.
    std::array<float, kBins + 1> cosT{}, sinT{};
    for (int k = -kSpread; k < kThetas + kSpread + 1; ++k) {
        const int t = k < 0 ? k + kThetas : k >= kThetas ? k - kThetas : k;
        cosT[size_t(k + kSpread)] = std::cos(float(t) * 2 * float(CV_PI) / kThetas);
        sinT[size_t(k + kSpread)] = std::sin(float(t) * 2 * float(CV_PI) / kThetas);
    }
    const VoteRows rows = voteRows(cosT, sinT, edges.cols, edges.rows, maxRho);
    std::array<std::ptrdiff_t, kBins> rowT;
    for (int k = -kSpread; k < kThetas + kSpread + 1; ++k) {
        const int t = k < 0 ? k + kThetas : k >= kThetas ? k - kThetas : k;
        rowT[size_t(k + kSpread)] = rows.start[size_t(t)];
    }
    std::vector<Count> votes(rows.cells, 0);
    // Per run of kGroup cells of the table, whether a count in it has reached `least`: marked as
    // the votes come in, so that the search for peaks passes over only those runs, not the whole
    // table, almost all of whose cells get a few votes or none.
    constexpr size_t kGroup = 16;
    std::vector<uchar> reached((votes.size() + kGroup - 1) / kGroup, 0);
    for (int y = 0; y < edges.rows; ++y) {
        const uchar* e = edges.ptr<uchar>(y);
        const short* gx = dx.ptr<short>(y);
        const short* gy = dy.ptr<short>(y);
        for (int x = 0; x < edges.cols; ++x) {
            if (!e[x])
                continue;
            const size_t centre = size_t(directionBin(float(gx[x]), float(gy[x])));
            // Bins centre − kSpread .. centre + kSpread, at centre .. centre + 2 · kSpread here:
            // their distances first, all at once in the vector units, then the votes one by one.
            // Non-negative once shifted by maxRho, so truncation rounds down.
            std::array<int, kVoted + 1> r;
#if defined(__SSE2__)
            const __m128 px = _mm_set1_ps(float(x)), py = _mm_set1_ps(float(y));
            const __m128 shift = _mm_set1_ps(float(maxRho)), half = _mm_set1_ps(0.5f);
            for (size_t k = 0; k < kVoted; k += 4) {
                const __m128 along = _mm_add_ps(_mm_mul_ps(px, _mm_loadu_ps(&cosT[centre + k])),
                                                _mm_mul_ps(py, _mm_loadu_ps(&sinT[centre + k])));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&r[k]), _mm_cvttps_epi32(_mm_add_ps(_mm_add_ps(along, shift), half)));
            }
#else
            for (size_t k = 0; k < kVoted; ++k)
                r[k] = int(float(x) * cosT[centre + k] + float(y) * sinT[centre + k] + float(maxRho) + 0.5f);
#endif
            for (size_t k = 0; k < kVoted; ++k) {
                const size_t cell = size_t(rowT[centre + k] + r[k]);
                if (++votes[cell] == least)
                    reached[cell / kGroup] = 1;
            }
        }
    }
    // The votes of cell (t, r), none outside the row's range.
    auto at = [&](int t, int r) {
        return r < rows.lo[size_t(t)] || r > rows.hi[size_t(t)] ? 0 : int(votes[size_t(rows.start[size_t(t)] + r)]);
    };
    std::vector<HoughPeak> peaks;
    constexpr int kBlock = int(kGroup); // cells of a row looked at once: they lie in at most two runs
    for (int t = 0; t < kThetas; ++t) {
        const int first = std::max(1, rows.lo[size_t(t)]), last = std::min(rhos - 2, rows.hi[size_t(t)]);
        for (int block = first; block <= last; block += kBlock) {
            const int end = std::min(block + kBlock, last + 1);
            if (!reached[size_t(rows.start[size_t(t)] + block) / kGroup] &&
                !reached[size_t(rows.start[size_t(t)] + end - 1) / kGroup])
                continue;
            for (int r = block; r < end; ++r) {
                const int v = at(t, r);
                if (v < least)
                    continue;
                bool peak = true;
                for (int dt = -1; dt <= 1 && peak; ++dt) {
                    const int tt = t + dt;
                    if (tt < 0 || tt >= kThetas)
                        continue;
                    for (int dr = -1; dr <= 1 && peak; ++dr)
                        if ((dt || dr) && at(tt, r + dr) > v)
                            peak = false;
                }
                if (peak)
                    peaks.push_back({v, t, r - maxRho});
            }
        }
    }
    return peaks;
}

} // namespace

std::vector<HoughPeak> houghPeaks(const cv::Mat& edges, const cv::Mat& dx, const cv::Mat& dy, int maxRho, int least)
{
    return 2 * maxRho + 1 <= std::numeric_limits<std::uint16_t>::max() ? peaksCounted<std::uint16_t>(edges, dx, dy, maxRho, least)
                                                                       : peaksCounted<int>(edges, dx, dy, maxRho, least);
}

} // namespace plat::vision_detail
