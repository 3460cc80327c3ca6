#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

namespace mirvo {

// A field of the session record with one writer. Everybody reads it as a `const T&`; only `Owner` sets it.
template <class T, class Owner>
class Owned {
  public:
    Owned() = default;
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    operator const T&() const { return value_; }
    const T& get() const { return value_; }

    // Arithmetic values compare through the conversion; others (text) need their own comparison.
    friend bool operator==(const Owned& a, const T& b) requires(!std::is_arithmetic_v<T>) {
        return a.value_ == b;
    }

  private:
    friend Owner;
    void Set(T value) { value_ = std::move(value); }

    T value_{};
};

}  // namespace mirvo
