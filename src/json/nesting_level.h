#pragma once
// One level of nesting for the life of the object, given back on every way
// out, errors included.

#include <cstdint>

namespace json {

class NestingLevel {
 public:
  explicit NestingLevel(int32_t& depth) : depth_(depth) { ++depth_; }
  ~NestingLevel() { --depth_; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  int32_t& depth_;
};

}  // namespace json
