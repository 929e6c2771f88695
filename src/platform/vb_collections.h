#pragma once
// A 1-based Collection and a keyed Dictionary, as far as the program uses
// them. Both own their items by value (no sharing).
//
// Collection: 1-based Item(i), Count, Add, Remove(i) shifting later items
// down; an index outside 1..Count raises error 9. No keyed form: no caller
// uses one.
//
// Dictionary: keys compared exactly ("a" != "A"), insertion order kept. Add of
// an existing key raises 457, Set replaces an existing value in place, Remove
// of a missing key raises 32811. Reading a missing key never inserts it
// (nothing here needs a read to add a key).

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/vb.h"

namespace vb {

template <class T>
class Collection {
 public:
  int32_t Count() const { return int32_t(items_.size()); }
  const T& Item(int32_t i) const { return items_[slot(i)]; }
  T& Item(int32_t i) { return items_[slot(i)]; }
  void Add(T v) { items_.push_back(std::move(v)); }
  void Remove(int32_t i) { items_.erase(items_.begin() + std::ptrdiff_t(slot(i))); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  friend bool operator==(const Collection& a, const Collection& b) { return a.items_ == b.items_; }

 private:
  size_t slot(int32_t i) const {
    if (i < 1 || i > Count()) raise(err::SubscriptOutOfRange);
    return size_t(i - 1);
  }
  std::vector<T> items_;
};

template <class K, class T>
class Dictionary {
 public:
  using Entry = std::pair<K, T>;

  Dictionary() = default;
  Dictionary(const Dictionary& o) : entries_(o.entries_) {}
  Dictionary(Dictionary&&) noexcept = default;
  Dictionary& operator=(const Dictionary& o) {
    entries_ = o.entries_;
    index_.reset();
    return *this;
  }
  Dictionary& operator=(Dictionary&&) noexcept = default;

  int32_t Count() const { return int32_t(entries_.size()); }
  bool Exists(const K& key) const { return position(key) != npos; }
  // nullptr when missing; never inserts.
  const T* find(const K& key) const {
    const size_t p = position(key);
    return p == npos ? nullptr : &entries_[p].second;
  }
  T* find(const K& key) {
    const size_t p = position(key);
    return p == npos ? nullptr : &entries_[p].second;
  }
  void Add(K key, T value) {
    if (Exists(key)) raise(err::KeyAlreadyAssociated);
    if (index_) index_->emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
  }
  // Assignment through the key: replaces in place, or adds at the end.
  void Set(K key, T value) {
    if (T* v = find(key)) *v = std::move(value);
    else Add(std::move(key), std::move(value));
  }
  void Remove(const K& key) {
    const size_t p = position(key);
    if (p == npos) raise(err::ElementNotFound);
    entries_.erase(entries_.begin() + std::ptrdiff_t(p));
    index_.reset();
  }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  // Equal entries in the same order.
  friend bool operator==(const Dictionary& a, const Dictionary& b) { return a.entries_ == b.entries_; }

 private:
  static constexpr size_t npos = size_t(-1);
  // Small dictionaries are searched in order; a hash index is built once
  // they grow, so a large object still reads in linear time.
  static constexpr size_t kIndexFrom = 16;

  size_t position(const K& key) const {
    if (entries_.size() < kIndexFrom) {
      for (size_t p = 0; p < entries_.size(); ++p)
        if (entries_[p].first == key) return p;
      return npos;
    }
    if (!index_) {
      index_ = std::make_unique<std::unordered_map<K, size_t>>();
      for (size_t p = 0; p < entries_.size(); ++p) index_->emplace(entries_[p].first, p);
    }
    const auto it = index_->find(key);
    return it == index_->end() ? npos : it->second;
  }

  std::vector<Entry> entries_;
  mutable std::unique_ptr<std::unordered_map<K, size_t>> index_;
};

}  // namespace vb
