#pragma once
// Scanned-image paths as the suite stores them (drive letters, shares,
// backslashes, any letter case) mapped to files of this machine through the
// [Escaneos] section of QX000MN.INI: Origen1/Destino1, Origen2/Destino2, ...
// up to the first blank Origen. The longest origin that matches the start of
// the path at a separator wins (case ignored, "\" = "/"); the rest of the
// path follows the destination (a relative one lies in the data folder), and
// each name is then matched ignoring case. A file is shown only when, with
// every link and ".." resolved, it lies inside its destination, is a regular
// file of at most 20 MB and starts with the bytes of a PNG, JPEG, GIF, BMP
// or WebP image.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace details {

class ImagePathMap {
 public:
  ImagePathMap() = default;
  explicit ImagePathMap(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}
  // Reads [Escaneos] of QX000MN.INI (missing file or section: no mapping).
  static ImagePathMap fromIni(const std::string& iniFile = "QX000MN.INI");

  static constexpr long long kMaxBytes = 20LL * 1024 * 1024;

  // The local file for a stored path (links resolved), or nullopt when the
  // path is blank, unmapped, missing, outside its destination, too big, or
  // not an image the browser shows.
  std::optional<std::string> resolve(const std::string& stored) const;
  // The mapped path before the file is looked for ("" when unmapped).
  std::string map(const std::string& stored) const;

 private:
  // {destination folder, mapped path}; both "" when unmapped.
  std::pair<std::string, std::string> target(const std::string& stored) const;

  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace details
