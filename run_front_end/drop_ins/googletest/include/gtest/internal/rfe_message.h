/*
 * Gathers streamed values into text, alone in Message or beside a verdict in AssertionResult.
 * AssertionResult formats each value through a temporary Message and appends the string, so bools
 * and null C strings read alike in both, and stream settings do not carry over from one value to
 * the next.
 */
#pragma once

// The text a check's `<< ...` adds to its failure report, and the result a predicate may give
// instead of a bool.

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace testing {

// Text built with <<, as a std::ostream writes it; bools as true and false, a null C string
// as (null).
class Message {
  public:
    Message() : stream_(std::make_unique<std::stringstream>()) {}
    // Copies the text only; the new stream starts with default formatting.
    Message(const Message& other) : Message() { *stream_ << other.GetString(); }
    explicit Message(const char* text) : Message() { *stream_ << text; }
    Message& operator=(const Message& other) {
        if (this != &other)
            stream_ = std::make_unique<std::stringstream>(other.GetString());
        return *this;
    }

    template <typename T>
    Message& operator<<(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            *stream_ << (value ? "true" : "false");
        } else if constexpr (std::is_pointer_v<T> &&
                             std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>) {
            // Writing a null `const char*` to a std::ostream is undefined behaviour, so it must be
            // caught before it reaches the stream.
            if (value == nullptr)
                *stream_ << "(null)";
            else
                *stream_ << value;
        } else {
            *stream_ << value;
        }
        return *this;
    }
    // Manipulators such as std::endl.
    Message& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        *stream_ << manipulator;
        return *this;
    }

    std::string GetString() const { return stream_->str(); }

  private:
    std::unique_ptr<std::stringstream> stream_;
};

// Lets a Message be streamed like any other value, which AssertionFailure(message) relies on.
inline std::ostream& operator<<(std::ostream& out, const Message& message) {
    return out << message.GetString();
}

// Whether a predicate held, with text that says why.
class AssertionResult {
  public:
    explicit AssertionResult(bool success) : success_(success) {}
    // Takes values that convert to bool only explicitly, such as smart pointers; types convertible
    // to AssertionResult are excluded, leaving those to the copy constructor.
    template <typename T>
    explicit AssertionResult(
        const T& success, std::enable_if_t<!std::is_convertible_v<T, AssertionResult>>* = nullptr)
        : success_(static_cast<bool>(success)) {}

    explicit operator bool() const { return success_; }
    // Flips the verdict but keeps the text, so a success that says "4 is even" still explains
    // itself when negated into a failure.
    AssertionResult operator!() const {
        AssertionResult negated(!success_);
        negated.message_ = message_;
        return negated;
    }
    // The pointer is valid only until this result is streamed into, assigned or destroyed.
    const char* message() const { return message_.c_str(); }
    const char* failure_message() const { return message(); }

    template <typename T>
    AssertionResult& operator<<(const T& value) {
        message_ += (Message() << value).GetString();
        return *this;
    }
    // std::endl is itself a template, so the generic overload cannot deduce T from it; the
    // spelled-out parameter type picks the right instance.
    AssertionResult& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        message_ += (Message() << manipulator).GetString();
        return *this;
    }

  private:
    bool success_;
    std::string message_;
};

inline AssertionResult AssertionSuccess() {
    return AssertionResult(true);
}
inline AssertionResult AssertionFailure() {
    return AssertionResult(false);
}
// The << returns a reference to the temporary, which is copied into the return value before the
// temporary ends.
inline AssertionResult AssertionFailure(const Message& message) {
    return AssertionFailure() << message;
}

}  // namespace testing
