// dsh60-demo-db [--data DIR] [--scale N] [--seed S] [--force]
// Creates the demo company database and the statistics database in the
// data folder. Without --force, existing databases are left untouched.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "demodb/demodb.h"
#include "platform/folders.h"

namespace {

int usage() {
  std::fprintf(stderr, "uso: dsh60-demo-db [--data CARPETA] [--scale N] [--seed S] [--force]\n");
  return 2;
}

bool number(const char* s, unsigned long long& out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  out = std::strtoull(s, &end, 10);
  return *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  demodb::Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    unsigned long long n = 0;
    if (a == "--force") o.force = true;
    else if (a == "--data" && i + 1 < argc) folder = argv[++i];
    else if (a == "--scale" && i + 1 < argc && number(argv[++i], n) && n >= 1 && n <= 1000) o.scale = int(n);
    else if (a == "--seed" && i + 1 < argc && number(argv[++i], n)) o.seed = n;
    else return usage();
  }
  try {
    if (folder.empty()) folder = platform::dataFolder();
    demodb::BuildResult r = demodb::buildDemo(folder, o);
    std::printf("%s\n", r.message.c_str());
    if (r.built)
      std::printf("Usuario: %s  Clave: %s\n", demodb::kAdminUser, demodb::kAdminPassword);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dsh60-demo-db: %s\n", e.what());
    return 1;
  }
}
