#pragma once

// Figures of fresh rounds on a shared, noisy machine: each round does the whole work again, and a
// benchmark judges the median against a reference timed in the same rounds; the spread and the
// best round are printed beside it, never instead of it.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

class Rounds {
public:
    void add(double ms) { m_ms.push_back(ms); }

    // Times one call of `step`, in milliseconds, and keeps the figure.
    template <class F> double time(F &&step)
    {
        QElapsedTimer timer;
        timer.start();
        step();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        add(ms);
        return ms;
    }

    int count() const { return int(m_ms.size()); }
    double median() const
    {
        if (m_ms.empty())
            return 0;
        std::vector<double> sorted = m_ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double last() const { return m_ms.empty() ? 0 : m_ms.back(); }
    double best() const { return m_ms.empty() ? 0 : *std::min_element(m_ms.begin(), m_ms.end()); }
    double worst() const { return m_ms.empty() ? 0 : *std::max_element(m_ms.begin(), m_ms.end()); }

    // "median 12.34 ms (spread 11.90-14.02 over 11 rounds)"; the spread's low end is the best.
    void print(const char *label) const
    {
        std::printf("%-44s median %8.2f ms  (spread %.2f-%.2f over %d rounds)\n", label, median(),
            best(), worst(), count());
    }

private:
    std::vector<double> m_ms;
};

// The ratio line: the median against the same run's reference, and whether it keeps its budget.
inline bool printRatio(
    const char *label, double value, double reference, double budget, bool atMost = true)
{
    const double ratio = reference > 0 ? value / reference : 0;
    const bool met = atMost ? ratio <= budget : ratio >= budget;
    std::printf("%-44s %8.2fx   (target %s %.2fx: %s)\n", label, ratio,
        atMost ? "<=" : ">=", budget, met ? "met" : "MISSED");
    return met;
}

} // namespace bench
