// A console reporter that also keeps each benchmark's time, for the ratios a
// benchmark program prints after its table: the median when the runs are
// repeated (--benchmark_repetitions), else the one run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchtimes {

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.aggregate_name == "median" || (r.aggregate_name.empty() && r.repetitions <= 1))
                times_[r.run_name.str()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of a benchmark by its full name (arguments included), in its
    // unit; 0 when it did not run.
    double time(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }

    // time(a) / time(b); 0 when either did not run.
    double ratio(const std::string& a, const std::string& b) const {
        const double ta = time(a);
        const double tb = time(b);
        return ta > 0 && tb > 0 ? ta / tb : 0.0;
    }

    const std::map<std::string, double>& times() const { return times_; }

private:
    std::map<std::string, double> times_;
};

}  // namespace benchtimes
