// The JSON reader on a generated 10 MB text, beside nlohmann-json (a strict,
// well-kept parser) on the same text in the same run. Ours is timed from
// UTF-16 (its own text) and from UTF-8 (conversion included); both report
// bytes of UTF-8 text per second. ours_deep / nlohmann_deep: 1 MB of "["
// (nesting past the limit) rejected.
//
//   bench_json_parse [benchmark flags]

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json/json_parser.h"
#include "platform/vb_text16.h"

namespace {

// About 10 MB of records in the shapes the reader meets: nested objects,
// arrays, text with escapes and non-ASCII, decimals, literals.
const std::string& text() {
  static const std::string t = [] {
    std::string s = "[";
    for (int i = 0; s.size() < 10'000'000; ++i) {
      if (i) s += ",\n";
      const std::string n = std::to_string(i);
      s += "{\"id\":" + n + ",\"cuenta\":\"1.1." + n + "\",\"nombre\":\"Cuenta " + n +
           " de caja \\u00e9 \\\"principal\\\"\",\"saldo\":-" + n + "." + std::to_string(i % 100) +
           ",\"tasa\":1.5e-2,\"activa\":" + (i % 2 ? "true" : "false") +
           ",\"padre\":null,\"etiquetas\":[\"a\",\"b\",\"c\"],\"detalle\":{\"nivel\":" +
           std::to_string(i % 6) + ",\"debe\":1234.5600,\"haber\":0}}";
    }
    return s + "]";
  }();
  return t;
}

void ours_utf16(benchmark::State& state) {
  const std::u16string t = vb::toUtf16(text());
  for (auto _ : state) {
    json::JSON p;
    auto root = p.ParseJson(t);
    if (!root || !p.ParseErrorText().empty()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}

void ours_utf8(benchmark::State& state) {
  for (auto _ : state) {
    json::JSON p;
    auto root = p.ParseJson(std::string_view(text()));
    if (!root || !p.ParseErrorText().empty()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}

void nlohmann_json(benchmark::State& state) {
  for (auto _ : state) {
    auto root = nlohmann::json::parse(text());
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().size()));
}

// 1 MB of "[": nesting far past the limit, rejected.
const std::string& deep() {
  static const std::string t(1'000'000, '[');
  return t;
}

void ours_deep(benchmark::State& state) {
  for (auto _ : state) {
    json::JSON p;
    auto root = p.ParseJson(std::string_view(deep()));
    if (!root || p.ParseErrorText().empty()) state.SkipWithError("not rejected");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(deep().size()));
}

void nlohmann_deep(benchmark::State& state) {
  for (auto _ : state) {
    auto root = nlohmann::json::parse(deep(), nullptr, false);
    if (!root.is_discarded()) state.SkipWithError("not rejected");
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(deep().size()));
}

}  // namespace

BENCHMARK(ours_deep)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmann_deep)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_utf16)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmann_json)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
