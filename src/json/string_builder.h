#pragma once
// A growable text of 16-bit code units whose reported capacity grows by whole
// chunks. The text is a plain u16string; `Capacity` is a counter kept by the
// chunk rules, so a large chunk costs no memory. Sizes are checked in bytes
// (two per unit, at most 2,147,483,647: error 6 beyond).

#include <cstdint>
#include <string>
#include <string_view>

namespace json {

class cStringBuilder {
 public:
  static constexpr int32_t kDefaultChunk = 8192;

  int32_t Length() const { return int32_t(text_.size()); }
  int32_t Capacity() const { return int32_t(capacity_); }
  int32_t ChunkSize() const { return int32_t(chunk_); }
  // Error 5 below 1 (a step of 0 would never grow), 6 above 2^30 - 1 units.
  void ChunkSize(int32_t iChunkSize);

  const std::u16string& toString() const { return text_; }
  void TheString(std::u16string_view sThis);
  void Clear();

  void AppendNL(std::u16string_view sThis);
  void Append(std::u16string_view sThis);
  void AppendByVal(std::u16string_view sThis) { Append(sThis); }
  // After the first iIndex units; error 9 outside 0..Length, builder unchanged.
  void Insert(int32_t iIndex, std::u16string_view sThis);
  void InsertByVal(int32_t iIndex, std::u16string_view sThis) { Insert(iIndex, sThis); }
  // lLen units after the first iIndex; error 9 when not wholly within the text.
  void Remove(int32_t iIndex, int32_t lLen);
  // 1-based position of the first match lying wholly within the text, 0 when
  // none. compare 1 ignores case (per-unit simple mapping), 0 is exact,
  // anything else raises 5.
  int32_t Find(std::u16string_view sToFind, int32_t lStartIndex = 1, int32_t compare = 1) const;
  void HeapMinimize();

 private:
  // Capacity (in units) after growing to hold `needed` units; error 6 when
  // that capacity would exceed the byte limit.
  int64_t grownCapacity(int64_t needed) const;
  bool aliases(std::u16string_view s) const;

  std::u16string text_;
  int64_t capacity_ = 0;
  int64_t chunk_ = kDefaultChunk;
};

}  // namespace json
