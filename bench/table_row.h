// One row of the Performance table that scripts/bench.sh gathers from every benchmark's output
// into docs/performance.md: a line "@row", then tab-separated the measure, what it is
// compared with (its floor, measured in the same run), the goal, the figure, and "met", "not
// met" or "no goal". The script adds the load average and the date.
#pragma once

#include <cstdio>
#include <string>

namespace ulvo::bench {

enum class Goal { kMet, kNotMet, kNone };

inline Goal goalMet(bool met) { return met ? Goal::kMet : Goal::kNotMet; }

inline void printRow(const std::string& measure, const std::string& floor, const std::string& goal,
                     const std::string& figure, Goal met) {
    const char* verdict = met == Goal::kMet ? "met" : met == Goal::kNotMet ? "not met" : "no goal";
    std::printf("@row\t%s\t%s\t%s\t%s\t%s\n", measure.c_str(), floor.c_str(), goal.c_str(), figure.c_str(), verdict);
    std::fflush(stdout);
}

// "85.3 µs against 50.3 µs: 1.70 ×", the two in the unit given (seconds times scale).
inline std::string ratioFigure(double work, double floor, double scale, const char* unit) {
    char text[160];
    std::snprintf(text, sizeof text, "%.*f %s against %.*f %s: %.2f ×", work * scale < 10 ? 2 : 1, work * scale, unit,
                  floor * scale < 10 ? 2 : 1, floor * scale, unit, floor > 0 ? work / floor : 0.0);
    return text;
}

}  // namespace ulvo::bench
