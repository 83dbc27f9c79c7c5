#pragma once

// Side-by-side timing for the benches: ours and the reference run in turns, round after
// round, so that a busy machine slows both alike; the best round of each is kept.

#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace Veltora::Bench {

struct Pair
{
    double oursNs = -1;
    double referenceNs = -1;
    double ratio() const { return referenceNs > 0 ? oursNs / referenceNs : 0; }
};

// `inner` calls of each per round; the best round's time per call.
inline Pair race(const std::function<void()> &ours, const std::function<void()> &reference, int rounds, int inner = 1)
{
    Pair p;
    const auto time = [inner](const std::function<void()> &fn) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < inner; ++i)
            fn();
        return double(t.nsecsElapsed()) / inner;
    };
    ours();
    reference();
    for (int r = 0; r < rounds; ++r) {
        const double o = time(ours);
        const double f = time(reference);
        if (p.oursNs < 0 || o < p.oursNs)
            p.oursNs = o;
        if (p.referenceNs < 0 || f < p.referenceNs)
            p.referenceNs = f;
    }
    return p;
}

inline void report(const char *what, const Pair &p)
{
    std::printf("%-28s ours %10.1f us   reference %10.1f us   %.2fx\n", what, p.oursNs / 1e3, p.referenceNs / 1e3,
                p.ratio());
}

// The monotonic clock in nanoseconds, comparable across the processes of one run.
inline qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace Veltora::Bench
