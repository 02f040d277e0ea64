#pragma once
// The sides of a ratio measured in alternating rounds, so that a burst of
// load on the machine falls on every side alike; each side's figure is the
// median of its rounds.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace kora::bench {

inline double Median(std::vector<double> values) {
    if (values.empty()) {
        std::fprintf(stderr, "no round measured\n");
        std::exit(1);
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs every side once a round, the order turned round every other round; a
// side returns its figures for that round. The medians of each side's
// figures, in the sides' order.
using Side = std::function<std::vector<double>()>;
inline std::vector<std::vector<double>> Interleaved(int rounds, const std::vector<Side>& sides) {
    std::vector<std::vector<std::vector<double>>> figures(sides.size());
    for (int r = 0; r < rounds; ++r)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = r % 2 ? sides.size() - 1 - k : k;
            const std::vector<double> once = sides[i]();
            figures[i].resize(once.size());
            for (std::size_t f = 0; f < once.size(); ++f)
                figures[i][f].push_back(once[f]);
        }
    std::vector<std::vector<double>> medians(sides.size());
    for (std::size_t i = 0; i < sides.size(); ++i)
        for (const std::vector<double>& figure : figures[i])
            medians[i].push_back(Median(figure));
    return medians;
}

} // namespace kora::bench
