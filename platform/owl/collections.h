// Collections of the class library: an array of owned items in insertion order and a sorted one,
// with ForEach / FirstThat / LastThat iteration.
//
// Invariants: a sorted collection stays ordered by its comparison; an item equal to others goes
// after them (so inserting in order keeps that order); the collections own their items.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace owl {

template <typename T>
class TArrayCollection {
 public:
  virtual ~TArrayCollection() = default;

  int GetCount() const { return static_cast<int>(items_.size()); }
  T* At(int index) const { return index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)].get() : nullptr; }
  virtual int Insert(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return GetCount() - 1;
  }
  void AtInsert(int index, std::unique_ptr<T> item) {
    index = std::clamp(index, 0, GetCount());
    items_.insert(items_.begin() + index, std::move(item));
  }
  void AtFree(int index) {
    if (index >= 0 && index < GetCount()) items_.erase(items_.begin() + index);
  }
  void FreeAll() { items_.clear(); }
  int IndexOf(const T* item) const {
    for (int i = 0; i < GetCount(); ++i)
      if (items_[static_cast<std::size_t>(i)].get() == item) return i;
    return -1;
  }
  void ForEach(const std::function<void(T&)>& action) const {
    for (const auto& item : items_) action(*item);
  }
  T* FirstThat(const std::function<bool(const T&)>& test) const {
    for (const auto& item : items_)
      if (test(*item)) return item.get();
    return nullptr;
  }
  T* LastThat(const std::function<bool(const T&)>& test) const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
      if (test(**it)) return it->get();
    return nullptr;
  }

 protected:
  std::vector<std::unique_ptr<T>> items_;
};

// Compare(a, b) < 0 when a goes before b.
template <typename T>
class TSortedCollection : public TArrayCollection<T> {
 public:
  using TCompare = std::function<int(const T&, const T&)>;
  explicit TSortedCollection(TCompare compare) : compare_(std::move(compare)) {}

  int Insert(std::unique_ptr<T> item) override {
    auto& items = this->items_;
    auto it = std::upper_bound(items.begin(), items.end(), item,
                               [this](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return compare_(*a, *b) < 0; });
    int index = static_cast<int>(it - items.begin());
    items.insert(it, std::move(item));
    return index;
  }
  // The index of the first item equal to key, or -1.
  int Search(const T& key) const {
    for (int i = 0; i < this->GetCount(); ++i) {
      int c = compare_(*this->At(i), key);
      if (c == 0) return i;
      if (c > 0) break;
    }
    return -1;
  }

 private:
  TCompare compare_;
};

}  // namespace owl
