// The chunked string builder: text, length, chunk-counted capacity and the
// errors of each operation, including the guards against a step below 1,
// negative indexes and matches running past the text.
#include <gtest/gtest.h>

#include <functional>

#include "json/string_builder.h"
#include "platform/vb.h"

using json::cStringBuilder;

namespace {

// One row of the operation table, naming the builder state expected after the steps have run. The
// setup steps run in order on a fresh builder, then `last` runs once. `error` is the vb::Error
// number that `last` throws, or 0 when it throws none. `capacity` is the value Capacity() must
// report.
struct Case {
  const char* name;
  std::vector<std::function<void(cStringBuilder&)>> setup;  // must not fail
  std::function<void(cStringBuilder&)> last;                // may fail
  std::u16string text;
  // Expected in units, in whole chunks: with the default chunk, 1 unit gives 8192 and 8193 units
  // give 16384 (two chunks).
  int32_t capacity;
  int error;
};

// Captures the text by value, so the step owns its copy however long the table lives.
auto append(std::u16string s) { return [s](cStringBuilder& b) { b.Append(s); }; }
// Appends n copies of 'x'. For example, units(8191) leaves room for exactly one more unit in the
// first 8192 chunk.
auto units(size_t n) { return [n](cStringBuilder& b) { b.Append(std::u16string(n, u'x')); }; }

}  // namespace

TEST(StringBuilder, OperationTable) {
  // One unit past a default chunk. The "TheString longer grows" row captures it by reference,
  // which holds because it outlives the table and the loop.
  const std::u16string x8193(8193, u'x');
  const Case cases[] = {
      {"new", {}, [](cStringBuilder&) {}, u"", 0, 0},
      {"one unit", {}, append(u"a"), u"a", 8192, 0},
      {"8193 units in one growth", {}, units(8193), x8193, 16384, 0},
      {"cleared", {append(u"abc")}, [](cStringBuilder& b) { b.Clear(); }, u"", 0, 0},
      {"AppendNL", {}, [](cStringBuilder& b) { b.AppendNL(u"abc"); }, u"abc\r\n", 8192, 0},
      {"AppendByVal", {append(u"a")}, [](cStringBuilder& b) { b.AppendByVal(u"b"); }, u"ab", 8192, 0},
      {"append own text", {append(u"ab")}, [](cStringBuilder& b) { b.Append(b.toString()); }, u"abab", 8192, 0},
      {"append view into own text", {append(u"abcdefg")},
       [](cStringBuilder& b) { b.Append(std::u16string_view(b.toString()).substr(1)); },
       u"abcdefgbcdefg", 8192, 0},
      {"insert first", {append(u"bc")}, [](cStringBuilder& b) { b.Insert(0, u"a"); }, u"abc", 8192, 0},
      {"insert at Length appends", {append(u"ab")}, [](cStringBuilder& b) { b.Insert(2, u"c"); }, u"abc", 8192, 0},
      {"insert own text", {append(u"ab")}, [](cStringBuilder& b) { b.InsertByVal(1, b.toString()); }, u"aabb", 8192, 0},
      {"insert past Length", {append(u"ab")}, [](cStringBuilder& b) { b.Insert(3, u"c"); }, u"ab", 8192, 9},
      {"insert negative", {append(u"ab")}, [](cStringBuilder& b) { b.Insert(-1, u"x"); }, u"ab", 8192, 9},
      {"insert grows by chunks", {units(8191)}, [](cStringBuilder& b) { b.Insert(0, u"ab"); },
       u"ab" + std::u16string(8191, u'x'), 16384, 0},
      {"remove nothing", {append(u"abc")}, [](cStringBuilder& b) { b.Remove(1, 0); }, u"abc", 8192, 0},
      {"remove middle keeps capacity", {append(u"abc")}, [](cStringBuilder& b) { b.Remove(1, 1); }, u"ac", 8192, 0},
      {"remove to the end", {append(u"abc")}, [](cStringBuilder& b) { b.Remove(1, 2); }, u"a", 8192, 0},
      {"remove past the end", {append(u"abc")}, [](cStringBuilder& b) { b.Remove(2, 2); }, u"abc", 8192, 9},
      {"remove negative length", {append(u"abc")}, [](cStringBuilder& b) { b.Remove(0, -1); }, u"abc", 8192, 9},
      {"remove negative index", {append(u"abc")}, [](cStringBuilder& b) { b.Remove(-1, 1); }, u"abc", 8192, 9},
      {"TheString empty zeroes", {append(u"abc")}, [](cStringBuilder& b) { b.TheString(u""); }, u"", 0, 0},
      {"TheString shorter keeps capacity", {units(20000)}, [](cStringBuilder& b) { b.TheString(u"a"); },
       u"a", 24576, 0},
      {"TheString longer grows", {append(u"a")}, [&x8193](cStringBuilder& b) { b.TheString(x8193); }, x8193, 16384, 0},
      {"HeapMinimize to one chunk", {units(20000), [](cStringBuilder& b) { b.TheString(u"a"); }},
       [](cStringBuilder& b) { b.HeapMinimize(); }, u"a", 8192, 0},
      {"HeapMinimize within a chunk", {units(10000)}, [](cStringBuilder& b) { b.HeapMinimize(); },
       std::u16string(10000, u'x'), 16384, 0},
      {"HeapMinimize empty keeps one chunk", {units(20000), [](cStringBuilder& b) { b.Remove(0, 20000); }},
       [](cStringBuilder& b) { b.HeapMinimize(); }, u"", 8192, 0},
      {"chunk size 0", {append(u"a")}, [](cStringBuilder& b) { b.ChunkSize(0); }, u"a", 8192, 5},
      {"chunk size negative", {}, [](cStringBuilder& b) { b.ChunkSize(-5); }, u"", 0, 5},
      {"chunk size over the byte limit", {}, [](cStringBuilder& b) { b.ChunkSize(1073741824); }, u"", 0, 6},
      {"small chunk", {[](cStringBuilder& b) { b.ChunkSize(3); }}, append(u"abcd"), u"abcd", 6, 0},
      {"largest chunk", {[](cStringBuilder& b) { b.ChunkSize(1073741823); }}, append(u"a"), u"a",
       1073741823, 0},
      {"capacity over the byte limit",
       {[](cStringBuilder& b) { b.ChunkSize(5); }, append(u"abcde"),
        [](cStringBuilder& b) { b.ChunkSize(1073741823); }},
       append(u"f"), u"abcde", 5, 6},
  };
  // Each case gets its own builder, so no text or chunk size carries over to the next row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cStringBuilder b;
    // Setup sits outside the try, so a throw there is not taken as the case's expected error;
    // gtest reports it as a failure instead.
    for (const auto& s : c.setup) s(b);
    int error = 0;
    try {
      c.last(b);
    } catch (const vb::Error& e) {
      error = e.number;
    }
    EXPECT_EQ(error, c.error);
    // These checks also run after a throw, so failing rows prove the call left the state alone.
    // For example, "insert past Length" still has "ab" with capacity 8192.
    EXPECT_EQ(b.toString(), c.text);
    // Length must agree with the text's unit count narrowed to int32_t.
    EXPECT_EQ(b.Length(), int32_t(c.text.size()));
    EXPECT_EQ(b.Capacity(), c.capacity);
  }
}

TEST(StringBuilder, FindTable) {
  struct Row {
    const char16_t* text;
    const char16_t* find;
    // Going by the rows, `start` is 1-based and a result of 0 means no match. Rows expect "abcabc"
    // from 2 to find "a" at 4, a start of -3 to search from 1, and a start past the end or an
    // empty search text to give 0. Compare 1 ignores case, 0 does not, and 2 throws 5.
    int32_t start, compare, want, error;
  };
  const Row rows[] = {
      {u"abc", u"B", 1, 1, 2, 0},      {u"abc", u"B", 1, 0, 0, 0},
      {u"abc", u"c", 1, 1, 3, 0},      {u"abc", u"c ", 1, 1, 0, 0},
      {u"abc", u"", 1, 1, 0, 0},       {u"abc", u"a", 4, 1, 0, 0},
      {u"abc", u"a", -3, 1, 1, 0},     {u"abcabc", u"a", 2, 1, 4, 0},
      {u"abc", u"a", 1, 2, 0, 5},      {u"", u"a", 1, 1, 0, 0},
      {u"ÁRBOL", u"árbol", 1, 1, 1, 0}, {u"xΣΑ", u"σα", 1, 1, 2, 0},
      {u"ÁRBOL", u"árbol", 1, 0, 0, 0},
  };
  for (const Row& r : rows) {
    cStringBuilder b;
    b.Append(r.text);
    int error = 0;
    int32_t got = -1;
    try {
      got = b.Find(r.find, r.start, r.compare);
    } catch (const vb::Error& e) {
      error = e.number;
    }
    EXPECT_EQ(error, r.error);
    // A throwing call returns nothing, so `want` is checked only for rows with no error.
    if (!r.error) {
      EXPECT_EQ(got, r.want);
    }
  }
}
