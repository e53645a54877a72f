#include <benchmark/benchmark.h>

#include <string>

#include "base/strings/OrvStringTools.h"

namespace
{
// A text of n bytes over the letters a to y: every "*x" of the pattern finds
// many candidates, and the final "z" is missing, so no match ends the search early.
std::string MakeText(size_t n)
{
    std::string text(n, 'a');
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 3) % 25);
    return text;
}
} // namespace

static void BM_IsLikeSeveralStars(benchmark::State& state)
{
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvStringTools::IsLike(text, "*a*b*c*d*e*z"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_IsLikeSeveralStars)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

static void BM_MatchesPatternNoCase(benchmark::State& state)
{
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvStringTools::Matches(text, "*A*B*C*D*E*Z", PATTERN_MATCH_NON_CASE_SENSITIVE));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MatchesPatternNoCase)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The common case: short part numbers against the default keep pattern.
static void BM_IsLikePartNumber(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvStringTools::IsLike("FP123", "FP###"));
}
BENCHMARK(BM_IsLikePartNumber);
