#pragma once
// Stored passwords (users table, BASES.TXT, INI, parameter strings) go
// through one pluggable codec. The default is our own reversible
// obfuscation, not security: Windows-1252 bytes XOR a fixed positional key,
// written as upper-case hex, so the stored form never holds "=", "|", ";",
// ",", quotes, blanks or line breaks. It cannot read passwords another
// program stored with a different cipher; install a compatible codec for that.

#include <optional>
#include <string>

namespace platform {

class PasswordCodec {
 public:
  virtual ~PasswordCodec() = default;
  virtual std::string encode(const std::string& plain) const = 0;
  // nullopt when `stored` is not something encode could have written.
  virtual std::optional<std::string> tryDecode(const std::string& stored) const = 0;
  // Never raises: undecodable text comes back unchanged.
  std::string decode(const std::string& stored) const {
    auto r = tryDecode(stored);
    return r ? *r : stored;
  }
};

// The default codec described above. "" <-> "". Plain text holding control
// characters (below 0x20) is encoded but reads back as undecodable.
class XorHexCodec : public PasswordCodec {
 public:
  std::string encode(const std::string& plain) const override;
  std::optional<std::string> tryDecode(const std::string& stored) const override;
};

// The codec in use; nullptr restores the default.
const PasswordCodec& passwordCodec();
void setPasswordCodec(const PasswordCodec* codec);

std::string Encriptar(const std::string& plain);
std::string Desencriptar(const std::string& stored);  // never raises
std::optional<std::string> tryDecode(const std::string& stored);

}  // namespace platform
