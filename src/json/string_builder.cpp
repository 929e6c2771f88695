/*
 * A text builder whose capacity_ is only a counter. grownCapacity raises it in whole chunk_ steps.
 * Each growing operation works out the new capacity, and raises any error, before it touches
 * text_, so a failed call leaves the builder unchanged. Remove and Find leave capacity alone, and
 * HeapMinimize lowers it.
 */
#include "json/string_builder.h"

#include <functional>

#include "platform/vb.h"
#include "platform/vb_text16.h"

namespace json {

namespace {
constexpr int64_t kMaxBytes = 2147483647;
// The limit in units is 2,147,483,647 / 2 = 1,073,741,823 after integer division.
constexpr bool fitsBytes(int64_t units) { return units <= kMaxBytes / 2; }
}  // namespace

void cStringBuilder::ChunkSize(int32_t iChunkSize) {
  if (iChunkSize < 1) vb::raise(vb::err::InvalidProcCall);
  if (!fitsBytes(iChunkSize)) vb::raise(vb::err::Overflow);
  chunk_ = iChunkSize;
}

int64_t cStringBuilder::grownCapacity(int64_t needed) const {
  if (!fitsBytes(needed)) vb::raise(vb::err::Overflow);
  if (capacity_ >= needed) return capacity_;
  // Rounds up to whole chunks. With capacity 8192, chunk 8192 and 8193 units needed: steps = (1 +
  // 8191) / 8192 = 1, so grown is 16384.
  const int64_t steps = (needed - capacity_ + chunk_ - 1) / chunk_;
  const int64_t grown = capacity_ + steps * chunk_;
  if (!fitsBytes(grown)) vb::raise(vb::err::Overflow);
  return grown;
}

bool cStringBuilder::aliases(std::u16string_view s) const {
  const std::less<const char16_t*> lt;
  // std::less gives one order even for pointers into unrelated arrays.
  return !s.empty() && !lt(s.data(), text_.data()) && lt(s.data(), text_.data() + text_.size() + 1);
}

void cStringBuilder::TheString(std::u16string_view sThis) {
  if (sThis.empty()) {
    text_.clear();
    capacity_ = 0;
    return;
  }
  const int64_t cap = grownCapacity(int64_t(sThis.size()));
  // A capacity already larger than sThis is kept. The copy lets a view into text_ survive the
  // assign.
  text_.assign(std::u16string(sThis));
  capacity_ = cap;
}

void cStringBuilder::Clear() {
  // Assigning a fresh string gives up the old storage, which clear() would keep.
  text_ = std::u16string();
  capacity_ = 0;
}

void cStringBuilder::AppendNL(std::u16string_view sThis) {
  Append(sThis);
  Append(u"\r\n");
}

void cStringBuilder::Append(std::u16string_view sThis) {
  const int64_t cap = grownCapacity(int64_t(text_.size()) + int64_t(sThis.size()));
  // A view into our own text must be copied before the text may move.
  if (aliases(sThis)) text_.append(std::u16string(sThis));
  else text_.append(sThis);
  capacity_ = cap;
}

void cStringBuilder::Insert(int32_t iIndex, std::u16string_view sThis) {
  if (iIndex < 0 || iIndex > Length()) vb::raise(vb::err::SubscriptOutOfRange);
  const int64_t cap = grownCapacity(int64_t(text_.size()) + int64_t(sThis.size()));
  // The copy is made for the same reason as in Append: sThis may view text_ itself.
  const std::u16string copy(sThis);
  text_.insert(size_t(iIndex), copy);
  capacity_ = cap;
}

void cStringBuilder::Remove(int32_t iIndex, int32_t lLen) {
  // Summing in 64 bits stops a large iIndex plus lLen from wrapping around.
  if (iIndex < 0 || lLen < 0 || int64_t(iIndex) + lLen > Length())
    vb::raise(vb::err::SubscriptOutOfRange);
  text_.erase(size_t(iIndex), size_t(lLen));
}

int32_t cStringBuilder::Find(std::u16string_view sToFind, int32_t lStartIndex, int32_t compare) const {
  if (compare != 0 && compare != 1) vb::raise(vb::err::InvalidProcCall);
  if (lStartIndex < 1) lStartIndex = 1;
  if (sToFind.empty() || lStartIndex > Length()) return 0;
  const size_t from = size_t(lStartIndex - 1);
  if (compare == 0) {
    const size_t p = text_.find(sToFind, from);
    return p == std::u16string::npos ? 0 : int32_t(p + 1);
  }
  // Needle and text units are both mapped to upper and then to lower case, and are compared in
  // that form.
  auto fold = [](char16_t c) { return vb::lowerUnit(vb::upperUnit(c)); };
  const std::u16string needle = [&] {
    std::u16string n(sToFind);
    for (char16_t& c : n) c = fold(c);
    return n;
  }();
  for (size_t p = from; p + needle.size() <= text_.size(); ++p) {
    size_t k = 0;
    while (k < needle.size() && fold(text_[p + k]) == needle[k]) ++k;
    if (k == needle.size()) return int32_t(p + 1);
  }
  return 0;
}

void cStringBuilder::HeapMinimize() {
  const int64_t spare = capacity_ - int64_t(text_.size());
  if (spare <= chunk_) return;
  // Leaves between 1 and chunk_ units spare. Example: capacity 24576, 100 units, chunk 8192: spare
  // 24476, (24475 / 8192) * 8192 = 16384 is removed, and capacity becomes 8192.
  capacity_ -= (spare - 1) / chunk_ * chunk_;
  text_.shrink_to_fit();
}

}  // namespace json
