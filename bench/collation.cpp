// Cost of the TSQL_CI comparison: sorting account codes (ASCII, the
// common case of every index and GROUP BY) and names with accents and Ñ.
// Reports comparisons per second.
//
//   bench_collation [benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/sqlite_backend.h"

namespace {

// A fixed pseudo-random sequence, so every run sorts the same texts.
uint32_t nextRandom(uint32_t& s) {
  s = s * 1103515245u + 12345u;
  return s >> 8;
}

std::vector<std::string> codes(size_t n) {
  std::vector<std::string> out;
  uint32_t s = 7;
  for (size_t i = 0; i < n; ++i) out.push_back("1101" + std::to_string(1000000 + nextRandom(s) % 9000000));
  return out;
}

std::vector<std::string> names(size_t n) {
  const char* first[] = {"\xc3\x81lamo", "alamo", "Nube", "\xc3\x91" "and\xc3\xba", "Oca", "Zeta",
                         "Mu\xc3\xb1oz", "P\xc3\xa9rez", "G\xc3\xb3mez", "Garc\xc3\xad" "a", "Caja", "Ba\xc3\xb1o"};
  std::vector<std::string> out;
  uint32_t s = 11;
  for (size_t i = 0; i < n; ++i)
    out.push_back(std::string(first[nextRandom(s) % std::size(first)]) + " " + first[nextRandom(s) % std::size(first)]);
  return out;
}

void sortWith(benchmark::State& st, const std::vector<std::string>& texts) {
  int64_t compares = 0;
  for (auto _ : st) {
    std::vector<std::string_view> v(texts.begin(), texts.end());
    std::sort(v.begin(), v.end(), [&](std::string_view a, std::string_view b) {
      ++compares;
      return data::compareTsqlCi(a, b) < 0;
    });
    benchmark::DoNotOptimize(v.data());
  }
  st.SetItemsProcessed(compares);  // items/s = comparisons per second
}

void BM_SortCodes(benchmark::State& st) { sortWith(st, codes(size_t(st.range(0)))); }
void BM_SortNames(benchmark::State& st) { sortWith(st, names(size_t(st.range(0)))); }

BENCHMARK(BM_SortCodes)->Arg(10000);
BENCHMARK(BM_SortNames)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
