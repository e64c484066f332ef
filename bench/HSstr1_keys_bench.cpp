// Index-key work per record: numeric keys, key comparison in both collation modes, number reading.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "support/HSstr1.h"

namespace {
// The fixed seed gives the benchmarks here the same texts on every run.
std::vector<std::string> NumberTexts(size_t n) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<std::string> v;
  for (size_t i = 0; i < n; ++i) v.push_back(RealStr(d(rng), 0, 3));
  return v;
}

void BM_MakeNumericKeyReal(benchmark::State &state) {
  auto texts = NumberTexts(1024);
  size_t i = 0;
  for (auto _ : state) {
    // MakeNumericKey turns its argument into the key in place, so it gets a copy and the text
    // stays a number for the next round. The copy is part of the measured time. The mask 1023
    // wraps the index and fits only a list of 1024.
    std::string s = texts[i++ & 1023];
    benchmark::DoNotOptimize(MakeNumericKey(s, true));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_MakeNumericKeyReal);

void BM_MakeNumericKeyInteger(benchmark::State &state) {
  auto texts = NumberTexts(1024);
  size_t i = 0;
  for (auto _ : state) {
    std::string s = texts[i++ & 1023];
    benchmark::DoNotOptimize(MakeNumericKey(s, false));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_MakeNumericKeyInteger);

void BM_KeyLessStr(benchmark::State &state) {
  ASCIISort = static_cast<uint8_t>(state.range(0));
  auto texts = NumberTexts(1024);
  for (std::string &t : texts) MakeNumericKey(t, true);
  size_t i = 0;
  for (auto _ : state) {
    // Neighbours are compared, and the last key, 1023, meets key 0.
    benchmark::DoNotOptimize(KeyLessStr(texts[i & 1023], texts[(i + 1) & 1023]));
    ++i;
  }
  // ASCIISort is global, so it is set back to 1 for whatever runs next.
  ASCIISort = 1;
}
BENCHMARK(BM_KeyLessStr)->Arg(1)->Arg(0);

void BM_ParseReal(benchmark::State &state) {
  auto texts = NumberTexts(1024);
  size_t i = 0;
  double x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseReal(texts[i++ & 1023], x));
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_ParseReal);
}  // namespace

BENCHMARK_MAIN();
