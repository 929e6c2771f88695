// Time to build the demo databases at scales 1, 10 and 100 (or the scales
// given on the command line), printed one line per scale.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demodb/demodb.h"

// Builds the demo book at each scale given as an argument (1, 10 and 100 when none is given) in
// its own folder under TMPDIR or /tmp. It times each build, prints the build's counts and the main
// file's size, then deletes the folder.
int main(int argc, char** argv) {
  std::vector<int> scales;
  // atoi makes a non-numeric argument scale 0 rather than an error.
  for (int i = 1; i < argc; ++i) scales.push_back(std::atoi(argv[i]));
  if (scales.empty()) scales = {1, 10, 100};
  const char* t = std::getenv("TMPDIR");
  std::filesystem::path base = std::filesystem::path(t && *t ? t : "/tmp") / "dsh60-bench-demo";
  for (int scale : scales) {
    std::filesystem::path dir = base / ("scale" + std::to_string(scale));
    // Clears any leftover folder so each timed build starts from an empty folder.
    std::filesystem::remove_all(dir);
    demodb::Options o;
    o.scale = scale;
    o.force = true;
    auto start = std::chrono::steady_clock::now();
    auto r = demodb::buildDemo(dir.string(), o);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The main file's size is read before the folder is removed below. It prints in decimal
    // megabytes, so 2,500,000 bytes shows as 2.5 MB.
    auto bytes = std::filesystem::file_size(r.mainPath);
    std::printf("scale %4d: %8.2f s  %7ld accounts  %8ld entry lines  %8ld balance rows  %6.1f MB\n", scale, secs,
                r.accounts, r.entryLines, r.balanceRows, double(bytes) / 1e6);
    std::filesystem::remove_all(dir);
  }
  return 0;
}
