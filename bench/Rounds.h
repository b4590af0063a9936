#pragma once

// Times pieces of work in interleaved rounds: each round runs every subject
// once (a few repeats of its work) in a new random order, so that a busy spell
// of a shared machine falls on a figure and its floor alike. A comparison is
// the median of its per-round ratios, with their spread (min to max) beside
// it; absolute times are printed for information only.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One piece of work; runs it once and gives back the seconds its timed part
// took (set-up and clean-up between runs stay out of the figure).
struct Subject {
    std::string name;
    std::function<double()> run;
    std::vector<double> seconds; // one figure per measured round
};

// figure / floor must stay within target (0: shown for information only).
struct Comparison {
    std::string label;
    std::size_t figure;
    std::size_t floor;
    double target = 0;
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Rounds and repeats can be set from the environment for short runs while
// developing (BENCH_ROUNDS, BENCH_REPEATS).
inline int fromEnvironment(const char *name, int fallback)
{
    const char *value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// Warm-up rounds, then the measured ones: each round visits every one of
// `count` subjects once, in a new random order, and says whether it counts.
inline void interleave(std::size_t count, int warmup, int rounds,
                       const std::function<void(std::size_t subject, bool measured)> &visit)
{
    std::mt19937 random(std::random_device{}());
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int round = 0; round < warmup + rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (const std::size_t i : order)
            visit(i, round >= warmup);
    }
}

// Runs warm-up rounds (not kept), then the measured ones. In a round each
// subject runs `repeats` times back to back and keeps the median of those.
inline void runRounds(std::vector<Subject> &subjects, int rounds, int repeats, int warmup = 1)
{
    rounds = fromEnvironment("BENCH_ROUNDS", rounds);
    repeats = fromEnvironment("BENCH_REPEATS", repeats);
    interleave(subjects.size(), warmup, rounds, [&](std::size_t i, bool measured) {
        std::vector<double> times;
        for (int r = 0; r < repeats; ++r)
            times.push_back(subjects[i].run());
        if (measured)
            subjects[i].seconds.push_back(median(times));
    });
}

inline std::string formatTime(double seconds)
{
    char text[32];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

struct Ratio {
    double median, min, max;
};

inline Ratio perRoundRatio(const std::vector<double> &figure, const std::vector<double> &floor)
{
    std::vector<double> ratios;
    for (std::size_t r = 0; r < figure.size() && r < floor.size(); ++r)
        if (floor[r] > 0)
            ratios.push_back(figure[r] / floor[r]);
    if (ratios.empty())
        return {0, 0, 0};
    return {median(ratios), *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end())};
}

// One tab-separated "RESULT" line per comparison, which scripts/bench.sh
// gathers into its summary: label, figure, floor, ratio, spread, target, met.
inline void printResult(const std::string &label, const std::string &figure,
                        const std::string &floor, const Ratio &ratio, double target)
{
    char targetText[16] = "-";
    if (target > 0)
        std::snprintf(targetText, sizeof targetText, "<=%gx", target);
    const char *met = target <= 0 ? "-" : ratio.median <= target ? "yes" : "no";
    std::printf("RESULT\t%s\t%s\t%s\t%.2fx\t%.2f-%.2fx\t%s\t%s\n", label.c_str(), figure.c_str(),
                floor.c_str(), ratio.median, ratio.min, ratio.max, targetText, met);
}

// A figure whose target is a time of its own (a user's blink, a frame), not
// a ratio: printed beside its floor all the same, met when its median is
// within limit seconds.
inline void printWithin(const std::string &label, const std::vector<double> &figure,
                        const std::vector<double> &floor, double limit)
{
    if (figure.empty() || floor.empty())
        return;
    const Ratio ratio = perRoundRatio(figure, floor);
    const double measured = median(figure);
    std::printf("RESULT\t%s\t%s\t%s\t%.2fx\t%.2f-%.2fx\t<=%s\t%s\n", label.c_str(),
                formatTime(measured).c_str(), formatTime(median(floor)).c_str(), ratio.median,
                ratio.min, ratio.max, formatTime(limit).c_str(), measured <= limit ? "yes" : "no");
    std::fflush(stdout);
}

inline void report(const std::vector<Subject> &subjects, const std::vector<Comparison> &comparisons)
{
    std::printf("\n%-44s %12s %12s %12s\n", "subject (per round: median of repeats)", "median",
                "min", "max");
    for (const Subject &s : subjects)
        if (!s.seconds.empty())
            std::printf("%-44s %12s %12s %12s\n", s.name.c_str(),
                        formatTime(median(s.seconds)).c_str(),
                        formatTime(*std::min_element(s.seconds.begin(), s.seconds.end())).c_str(),
                        formatTime(*std::max_element(s.seconds.begin(), s.seconds.end())).c_str());
    std::printf("\n");
    for (const Comparison &c : comparisons) {
        const Subject &figure = subjects[c.figure];
        const Subject &floor = subjects[c.floor];
        if (figure.seconds.empty() || floor.seconds.empty())
            continue;
        printResult(c.label, formatTime(median(figure.seconds)), formatTime(median(floor.seconds)),
                    perRoundRatio(figure.seconds, floor.seconds), c.target);
    }
    std::fflush(stdout);
}

} // namespace bench
