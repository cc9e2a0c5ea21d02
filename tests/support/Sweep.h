#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <iostream>
#include <random>
#include <string>
#include <vector>

// The slow sweeps (every template of the pack, many killed saves) run in full in a build
// without sanitizers or when VELUNOR_FULL_SWEEPS=1 asks for it. Under a sanitizer, where every
// case costs many times more, they run on a sample that changes with each run: its seed is
// printed, and VELUNOR_SWEEP_SEED=N runs the same sample again.
namespace Sweep {

inline bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

inline bool full() {
    return qEnvironmentVariableIntValue("VELUNOR_FULL_SWEEPS") > 0 || !sanitized();
}

// The seed of one sweep, from VELUNOR_SWEEP_SEED or fresh, printed with how to replay it.
inline quint64 seed(const std::string& what) {
    bool ok = false;
    quint64 seed = qEnvironmentVariable("VELUNOR_SWEEP_SEED").toULongLong(&ok);
    if (!ok)
        seed = std::random_device{}();
    std::cout << "[ sample   ] " << what << ": VELUNOR_SWEEP_SEED=" << seed
              << " replays it; VELUNOR_FULL_SWEEPS=1 runs all" << std::endl;
    return seed;
}

// All of `all`, or in a sanitizer build a seeded sample of one in `oneIn` of them (at least
// `atLeast`), in their own order.
template <class T>
std::vector<T> sample(const std::vector<T>& all, std::size_t oneIn, std::size_t atLeast,
                      const std::string& what) {
    if (full() || all.size() <= atLeast)
        return all;
    std::vector<std::size_t> order(all.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::mt19937_64 random(seed(what));
    std::shuffle(order.begin(), order.end(), random);
    order.resize(std::max(atLeast, (all.size() + oneIn - 1) / oneIn));
    std::sort(order.begin(), order.end());
    std::vector<T> chosen;
    chosen.reserve(order.size());
    for (std::size_t i : order)
        chosen.push_back(all[i]);
    std::cout << "[ sample   ] " << what << ": " << chosen.size() << " of " << all.size()
              << std::endl;
    return chosen;
}

} // namespace Sweep
