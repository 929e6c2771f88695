#include "startup/lookup_state.h"

#include "platform/folders.h"
#include "platform/text.h"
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

std::optional<MaskLookup> findMask(const std::string& path, const std::string& tabla) {
  const auto bytes = platform::readFileBytes(path);
  if (!bytes) return std::nullopt;
  const std::string& all = *bytes;
  // The collation's fold (ASCII and Latin-1 letters), as the server compares names.
  const std::string wanted = vb::UCase(vb::Trim(tabla));
  // Whole records only: a torn record at the end is not a definition.
  const size_t records = all.size() / kMaskRecordSize;
  for (size_t off = 0; off < records * kMaskRecordSize; off += kMaskRecordSize) {
    std::string_view rec = std::string_view(all).substr(off, kMaskRecordSize);
    auto part = [&](size_t o, size_t w) -> std::string_view {
      if (o >= rec.size()) return {};
      return rec.substr(o, std::min(w, rec.size() - o));
    };
    // 0 and 255 are stripped from the stored bytes, which are then read as CP1252.
    const std::string name = platform::fromCp1252(maskName(part(kMaskTitulo, kMaskTabla)));
    if (vb::UCase(name) != wanted) continue;
    MaskLookup m;
    m.tabla = name;
    m.campos = maskFieldList(platform::fromCp1252(part(kMaskTitulo + kMaskTabla, kMaskCampos)));
    m.where = platform::fromCp1252(maskName(part(kMaskTitulo + kMaskTabla + kMaskCampos, kMaskWhere)));
    return m;
  }
  return std::nullopt;
}

std::string masksPath() {
  const std::string folder = platform::dataFolder();
  if (auto f = platform::findFile(folder, "consultas.kvr")) return *f;
  return platform::joinPath(folder, "consultas.kvr");
}

}  // namespace startup
