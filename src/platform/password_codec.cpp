/*
 * Implements the default codec and the process-wide choice of codec. Encriptar, Desencriptar and
 * tryDecode all go through passwordCodec(), which uses the installed codec when there is one and
 * the built-in XorHexCodec otherwise. The free functions also turn an exception from an installed
 * codec into the unchanged text or nullopt.
 */
#include "platform/password_codec.h"

#include "platform/text.h"

namespace platform {

namespace {

// Fixed positional key; changing it makes every stored password unreadable.
constexpr unsigned char kKey[] = {0x5A, 0x3C, 0x91, 0x07, 0xE4, 0x6B, 0x2D, 0xB8,
                                  0x73, 0x1F, 0xC6, 0x48, 0x9E, 0x35, 0xD2, 0x81};
constexpr size_t kKeyLen = sizeof kKey;

// The low byte of i*29 is mixed in, so position 16 reuses table byte 0 but XORs it with 208 (464
// mod 256), and the stream does not repeat every 16 bytes.
unsigned char keyAt(size_t i) { return static_cast<unsigned char>(kKey[i % kKeyLen] ^ (i * 29)); }

// Lower case is accepted too; -1 makes tryDecode reject the whole text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

XorHexCodec gDefault;
// Stored without ownership, so an installed codec must outlive its use.
const PasswordCodec* gCodec = nullptr;

}  // namespace

// Each byte becomes two digits, high nibble first: a masked byte 0xA7 gives "A7".
std::string XorHexCodec::encode(const std::string& plain) const {
  static const char* const digits = "0123456789ABCDEF";
  const std::string bytes = toCp1252(plain);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]) ^ keyAt(i);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::optional<std::string> XorHexCodec::tryDecode(const std::string& stored) const {
  // An odd length cannot be whole hex pairs.
  if (stored.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(stored.size() / 2);
  for (size_t i = 0; i < stored.size(); i += 2) {
    int hi = hexValue(stored[i]), lo = hexValue(stored[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // i steps over pairs, so i/2 is the byte's position.
    unsigned char b = static_cast<unsigned char>((hi << 4) | lo) ^ keyAt(i / 2);
    // A password never holds control characters: such a result means the
    // text was not written by this codec.
    if (b < 0x20 || b == 0x7F) return std::nullopt;
    bytes += static_cast<char>(b);
  }
  return fromCp1252(bytes);
}

const PasswordCodec& passwordCodec() { return gCodec ? *gCodec : gDefault; }
void setPasswordCodec(const PasswordCodec* codec) { gCodec = codec; }

std::string Encriptar(const std::string& plain) { return passwordCodec().encode(plain); }

std::string Desencriptar(const std::string& stored) {
  try {
    // decode itself does not throw for undecodable text; the catch is for an installed codec that
    // throws.
    return passwordCodec().decode(stored);
  } catch (const std::exception&) {
    return stored;
  }
}

std::optional<std::string> tryDecode(const std::string& stored) {
  try {
    return passwordCodec().tryDecode(stored);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform
