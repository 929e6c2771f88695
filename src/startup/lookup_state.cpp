#include "startup/lookup_state.h"

#include <filesystem>
#include <unordered_map>

#include "platform/folders.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "platform/vb.h"
#include "startup/config.h"

namespace startup {

namespace {
std::unique_ptr<Lib_ClsCons3>& instance() {
  static std::unique_ptr<Lib_ClsCons3> p;
  return p;
}

std::string fit(std::string_view utf8, size_t width) {
  std::string b = platform::toCp1252(utf8);
  if (b.size() > width) b.resize(width);
  b.append(width - b.size(), ' ');
  return b;
}
}  // namespace

Lib_ClsCons3::Lib_ClsCons3() {
  MostrarStockenConsultas = Cfg("MostrarStockenConsultas");
  for (int i = 0; i < 4; ++i) {
    // An empty value becomes 0; a missing key keeps its single blank.
    std::string v = Cfg("Stk_Nivel" + std::to_string(i + 1));
    StkNivel[i] = v.empty() ? "0" : v;
  }
  UsaConsultaLike = vb::EqualsCI(Cfg("UsaConsultaLike"), "SI");
}

Lib_ClsCons3& gConsulta() {
  auto& p = instance();
  if (!p) p = std::make_unique<Lib_ClsCons3>();
  return *p;
}
bool gConsultaCreated() { return bool(instance()); }
void resetConsultaForTests() { instance().reset(); }

std::string encodeMaskRecord(const MaskRecord& r) {
  std::string b;
  b.reserve(kMaskRecordSize);
  b += fit(r.titulo, kMaskTitulo);
  b += fit(r.tabla, kMaskTabla);
  b += fit(r.campos, kMaskCampos);
  b += fit(r.where, kMaskWhere);
  b += "\r\n";
  return b;
}

MaskRecord decodeMaskRecord(std::string_view bytes) {
  auto field = [&](size_t off, size_t width) {
    if (off >= bytes.size()) return std::string();
    return platform::fromCp1252(bytes.substr(off, std::min(width, bytes.size() - off)));
  };
  MaskRecord r;
  r.titulo = field(0, kMaskTitulo);
  r.tabla = field(kMaskTitulo, kMaskTabla);
  r.campos = field(kMaskTitulo + kMaskTabla, kMaskCampos);
  r.where = field(kMaskTitulo + kMaskTabla + kMaskCampos, kMaskWhere);
  return r;
}

std::string maskName(std::string_view stored) {
  std::string s;
  for (char c : stored)
    if (c != '\0' && static_cast<unsigned char>(c) != 0xFF) s += c;
  return vb::Trim(s);
}

std::string maskFieldList(const std::string& stored) {
  std::string s = vb::Trim(vb::Replace(stored, "|", ","));
  if (!s.empty() && s.front() == ',') s.erase(0, 1);
  if (!s.empty() && s.back() == ',') s.pop_back();
  return s;
}

namespace {
// The masks file as last read: its records by folded name, kept until the
// file's size or time changes, so a lookup costs one stat of the file.
struct MaskIndex {
  std::string path;
  uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  bool valid = false;
  std::unordered_map<std::string, MaskLookup> byName;  // the first record of each name
};
MaskIndex& maskIndex() {
  static MaskIndex m;
  return m;
}

void indexMasks(const std::string& all, MaskIndex& ix) {
  // Whole records only: a torn record at the end is not a definition.
  const size_t records = all.size() / kMaskRecordSize;
  for (size_t off = 0; off < records * kMaskRecordSize; off += kMaskRecordSize) {
    std::string_view rec = std::string_view(all).substr(off, kMaskRecordSize);
    auto part = [&](size_t o, size_t w) { return rec.substr(o, w); };
    // 0 and 255 are stripped from the stored bytes, which are then read as CP1252.
    const std::string name = platform::fromCp1252(maskName(part(kMaskTitulo, kMaskTabla)));
    // The collation's fold (ASCII and Latin-1 letters), as the server compares names.
    const std::string key = vb::UCase(name);
    if (ix.byName.count(key)) continue;
    MaskLookup m;
    m.tabla = name;
    m.campos = maskFieldList(platform::fromCp1252(part(kMaskTitulo + kMaskTabla, kMaskCampos)));
    m.where = platform::fromCp1252(maskName(part(kMaskTitulo + kMaskTabla + kMaskCampos, kMaskWhere)));
    ix.byName.emplace(key, std::move(m));
  }
}
}  // namespace

std::optional<MaskLookup> findMask(const std::string& path, const std::string& tabla) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  MaskIndex& ix = maskIndex();
  if (!ix.valid || ix.path != path || ix.size != size || ix.time != time) {
    ix = MaskIndex{path, size, time, true, {}};
    if (size > kMaxMasksFileBytes) {
      // Said once per version of the file; until it changes no record is read.
      platform::ui().msgBox("El archivo de consultas " + path + " ocupa más de 16 MB y no se lee.",
                            platform::mb::Exclamation, "Aviso al operador");
    } else if (auto bytes = platform::readFileBytes(path)) {
      indexMasks(*bytes, ix);
    } else {
      ix.valid = false;  // unreadable now: tried again next time
      return std::nullopt;
    }
  }
  auto it = ix.byName.find(vb::UCase(vb::Trim(tabla)));
  if (it == ix.byName.end()) return std::nullopt;
  return it->second;
}

std::string masksPath() {
  const std::string folder = platform::dataFolder();
  if (auto f = platform::findFile(folder, "consultas.kvr")) return *f;
  return platform::joinPath(folder, "consultas.kvr");
}

}  // namespace startup
