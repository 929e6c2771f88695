#pragma once
// The part of the lookup service that start-up touches: the one global
// Lib_ClsCons3 (created on first use, reading its settings through Cfg) and
// the record codec of the masks file consultas.kvr, shared by the default
// writer and the lookup library.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace startup {

class Lib_ClsCons3 {
 public:
  Lib_ClsCons3();  // reads its settings through Cfg: needs the shared connection

  std::string gConnString;              // logical ADO string, never a file path
  bool gUsarMascarasConsultas = false;
  std::string gRutaMascaraConsultas;    // full path of the masks file

  // Settings read on creation.
  std::string MostrarStockenConsultas;
  std::string StkNivel[4];
  bool UsaConsultaLike = false;
};

// The global lookup service, created on first use and never released.
Lib_ClsCons3& gConsulta();
bool gConsultaCreated();
void resetConsultaForTests();

// ---- masks file record: 100 + 100 + 500 + 500 + 2 bytes, CP1252, blank padded.
struct MaskRecord {
  std::string titulo;   // UTF-8 in memory
  std::string tabla;
  std::string campos;   // "|A|B|"
  std::string where;
};
constexpr size_t kMaskTitulo = 100, kMaskTabla = 100, kMaskCampos = 500, kMaskWhere = 500,
                 kMaskTail = 2;
constexpr size_t kMaskRecordSize = kMaskTitulo + kMaskTabla + kMaskCampos + kMaskWhere + kMaskTail;

// Record bytes as written: fields padded with 0x20 and cut to their width in
// bytes, tail CR LF. Fields are written as given (callers trim what they must).
std::string encodeMaskRecord(const MaskRecord& r);
// Fields as stored (padding kept), UTF-8.
MaskRecord decodeMaskRecord(std::string_view bytes);
// A stored name as the lookup compares it: 0x00 and 0xFF stripped, trimmed.
std::string maskName(std::string_view storedField);
// The field list as the lookup uses it: "|" -> ",", trimmed, one leading and
// one trailing "," dropped.
std::string maskFieldList(const std::string& storedCampos);

// First whole record of the file whose table equals `tabla` (ASCII and
// Latin-1 case ignored); nullopt when the file is missing or no record matches.
// The file is read once per change of its size or time and kept; a file over
// kMaxMasksFileBytes is not read (one message per version of the file).
struct MaskLookup {
  std::string tabla;   // the stored name, cleaned (its own spelling)
  std::string campos;  // the field list, comma-separated
  std::string where;   // extra filter, "" when blank
};
constexpr uintmax_t kMaxMasksFileBytes = 16u << 20;
std::optional<MaskLookup> findMask(const std::string& path, const std::string& tabla);

// Data folder + "consultas.kvr", an existing file's spelling when one
// matches without regard to case.
std::string masksPath();

}  // namespace startup
