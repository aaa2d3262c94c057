/*
 * Lets a test compare floating point results without demanding exact equality. An Approx holds a
 * double and its tolerances, and the comparison operators turn the other operand into a double
 * before asking equals(), which accepts it if either the absolute or the relative margin does. The
 * ordered comparisons accept a strict order first and fall back on that equality. Tolerances
 * belong to each object, so settings made on one do not affect another.
 */
#pragma once

// Catch::Approx: a number that compares equal to values near it. The default margin is
// relative: 100 float epsilons of the value (scale 0, no absolute margin); .epsilon(),
// .margin() and .scale() set the others. It shows as "Approx( 1.5 )".

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>

#include "catch2/drop_in/prelude.hpp"

namespace Catch {

class Approx {
  public:
    // Explicit, so that a plain number never becomes an Approx unasked. The constraint also admits
    // class types with an explicit conversion to double.
    template <typename T>
    requires std::is_constructible_v<double, T>
    explicit Approx(const T& value) : value_(static_cast<double>(value)) {}

    // A carrier for tolerances, to be given its value later: Approx::custom().margin(0.1)(2.0)
    // compares around 2.0.
    static Approx custom() { return Approx(0); }

    // The same tolerances around another value.
    template <typename T>
    requires std::is_constructible_v<double, T> Approx operator()(const T& value) const {
        Approx other(value);
        other.epsilon_ = epsilon_;
        other.margin_ = margin_;
        other.scale_ = scale_;
        return other;
    }

    // The setters change this object and return a reference to it for chaining. On a temporary
    // that reference dies with the full expression, so keep a copy instead.
    template <typename T>
    requires std::is_constructible_v<double, T> Approx& epsilon(const T& epsilon) {
        epsilon_ = static_cast<double>(epsilon);
        return *this;
    }
    template <typename T>
    requires std::is_constructible_v<double, T> Approx& margin(const T& margin) {
        margin_ = static_cast<double>(margin);
        return *this;
    }
    // Added to the value's magnitude before epsilon multiplies it. Around 0, an epsilon of 0.01
    // and a scale of 10 give a margin of 0.1, while the default scale gives none.
    template <typename T>
    requires std::is_constructible_v<double, T> Approx& scale(const T& scale) {
        scale_ = static_cast<double>(scale);
        return *this;
    }

    template <typename T>
    requires std::is_constructible_v<double, T>
    friend bool operator==(const T& left, const Approx& right) {
        return right.equals(static_cast<double>(left));
    }
    template <typename T>
    requires std::is_constructible_v<double, T>
    friend bool operator==(const Approx& left, const T& right) {
        return left.equals(static_cast<double>(right));
    }
    template <typename T>
    requires std::is_constructible_v<double, T>
    friend bool operator!=(const T& left, const Approx& right) {
        return !right.equals(static_cast<double>(left));
    }
    template <typename T>
    requires std::is_constructible_v<double, T>
    friend bool operator!=(const Approx& left, const T& right) {
        return !left.equals(static_cast<double>(right));
    }
    // With the default tolerances 1.000001 <= Approx(1.0) holds: it is not below 1.0, but it is
    // near enough to equal it.
    template <typename T>
    requires std::is_constructible_v<double, T>
    friend bool operator<=(const T& left, const Approx& right) {
        return static_cast<double>(left) < right.value_ || right == left;
    }
    template <typename T>
    requires std::is_constructible_v<double, T>
    friend bool operator<=(const Approx& left, const T& right) {
        return left.value_ < static_cast<double>(right) || left == right;
    }
    template <typename T>
    requires std::is_constructible_v<double, T>
    friend bool operator>=(const T& left, const Approx& right) {
        return static_cast<double>(left) > right.value_ || right == left;
    }
    template <typename T>
    requires std::is_constructible_v<double, T>
    friend bool operator>=(const Approx& left, const T& right) {
        return left.value_ > static_cast<double>(right) || left == right;
    }

    // Shows the value alone; the tolerances do not appear in a report.
    std::string toString() const {
        return "Approx( " + ::run_front_end::render_debug(value_) + " )";
    }
    friend std::ostream& operator<<(std::ostream& out, const Approx& approx) {
        return out << approx.toString();
    }

  private:
    static bool within_margin(double left, double right, double margin) {
        return left + margin >= right && right + margin >= left;
    }
    // For a value of 100 the default relative margin is about 0.0012, so 100.001 is equal and
    // 100.002 is not. An infinite value counts as 0 in the scaling: otherwise the margin would be
    // infinite too and every finite number would match.
    bool equals(double other) const {
        // The absolute margin first, then the one that scales with the value.
        return within_margin(value_, other, margin_) ||
               within_margin(value_, other,
                             epsilon_ * (scale_ + std::fabs(std::isinf(value_) ? 0 : value_)));
    }

    // About 1.19e-5, wide enough to absorb the rounding of a value that went through float.
    double epsilon_ = static_cast<double>(std::numeric_limits<float>::epsilon()) * 100;
    double margin_ = 0;
    double scale_ = 0;
    double value_;
};

namespace literals {
// The language passes literals only in the widest types, hence one overload for 1.5_a and one for
// 2_a. A minus sign is not part of a literal, and Approx has no unary minus, so write
// Approx(-1.5).
inline Approx operator""_a(long double value) {
    return Approx(value);
}
inline Approx operator""_a(unsigned long long value) {
    return Approx(value);
}
}  // namespace literals

}  // namespace Catch
