/*
 * Times plain replacement, replacement with protected texts and XML encoding over one repeated
 * sample text that holds markup characters, a finished entity and underscores. Each benchmark
 * builds its text before the timed loop and reports throughput by the length of the input, not of
 * the result.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/strings/OrvStringTools.h"

namespace
{
std::string MakeText(size_t n)
{
    std::string text;
    // Whole pieces of 24 characters are appended, so the text passes n by at most 23 and the
    // reserve covers it: 1 << 20 ends at 1048584.
    text.reserve(n + 32);
    while (text.size() < n)
        text += "a <b> & \"c\" &amp; d_e_f ";
    return text;
}
} // namespace

static void BM_ReplaceSubString(benchmark::State& state)
{
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvStringTools::ReplaceSubString(text, "_", "__"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReplaceSubString)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

static void BM_ReplaceSubStringWithOmitTexts(benchmark::State& state)
{
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    // Each piece of the text has two "&", of which only the one in "&amp;" begins an omit text.
    const std::vector<std::string> omit = {"&amp;", "&lt;", "&gt;"};
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvStringTools::ReplaceSubString(text, "&", "&amp;", nullptr, &omit));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReplaceSubStringWithOmitTexts)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

static void BM_XmlEncode(benchmark::State& state)
{
    const std::string text = MakeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OrvStringTools::ReplaceSpecialXMLChars(text, 1, 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlEncode)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
