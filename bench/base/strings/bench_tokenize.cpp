/*
 * Times splitting a long text of numbered words with Tokenize and with TokenizeToVector, on texts
 * built before the timed loop; throughput counts the input bytes, separators included.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "base/strings/OrvStringTools.h"

namespace
{
std::string MakeText(size_t n, const std::string& separator)
{
    std::string text;
    // The last round starts below n and adds at most 9 characters ("word999" and a separator of
    // two), so the 16 spare ones suffice.
    text.reserve(n + 16);
    size_t word = 0;
    while (text.size() < n)
    {
        // The number wraps after 999, which keeps the words between 5 and 7 characters at every
        // text size.
        text += "word" + std::to_string(word++ % 1000);
        text += separator;
    }
    return text;
}
} // namespace

static void BM_Tokenize(benchmark::State& state)
{
    const std::string text = MakeText(static_cast<size_t>(state.range(0)), "; ");
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvStringTools::Tokenize(text, "; ", 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Tokenize)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

static void BM_TokenizeToVector(benchmark::State& state)
{
    const std::string text = MakeText(static_cast<size_t>(state.range(0)), " ");
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvStringTools::TokenizeToVector(text, " ", 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TokenizeToVector)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
