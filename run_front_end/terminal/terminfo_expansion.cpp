/*
 * Expands a capability string in one left-to-right pass over its bytes: plain bytes are copied,
 * and each '%' hands control to an operation that reads its own operands from the text. Operations
 * communicate through a stack of 32-bit integers, the parameters and the variables, all held by an
 * Expander that lives for one expansion. Conditionals need no parse tree, because %t and %e simply
 * move the read position forward over the branch that is not wanted. Text collects in a private
 * buffer and reaches the caller only after the whole string has succeeded.
 */
#include "terminfo_expansion.h"

#include <array>
#include <optional>
#include <vector>

#include "utf8.h"

namespace run_front_end {
namespace {

constexpr std::size_t kParameterCount = 9;
constexpr std::size_t kVariableCount = 26;

IoError invalid(std::string text) {
    return IoError{IoError::Kind::InvalidData, std::move(text)};
}

// Two's-complement arithmetic on 32 bits, without undefined behaviour.
std::int32_t wrap(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}
std::uint32_t bits(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}

// The default value describes a bare %d: no flags, no minimum width. An absent precision differs
// from a precision of 0, since only an explicit one turns off zero padding and lets the value 0
// print as no digits.
struct FieldFormat {
    bool left = false;       // '-'
    bool plus = false;       // '+'
    bool space = false;      // ' '
    bool alternate = false;  // '#'
    bool zero = false;       // a width written with a leading 0
    std::size_t width = 0;
    std::optional<std::size_t> precision;
};

bool is_conversion(char c) {
    return c == 'd' || c == 'o' || c == 'x' || c == 'X' || c == 's';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// printf's integer conversions (d signed; o, x, X of the value's 32 bits) on one number.
std::string format_number(std::int32_t value, char conversion, const FieldFormat& field) {
    std::uint32_t magnitude = bits(value);
    std::string sign;
    if (conversion == 'd') {
        if (value < 0) {
            // Negating in unsigned arithmetic also covers INT32_MIN, whose magnitude 2147483648
            // does not fit a signed 32-bit number.
            magnitude = 0U - magnitude;
            sign = "-";
        } else if (field.plus) {
            sign = "+";
        } else if (field.space) {
            sign = " ";
        }
    }
    const std::uint32_t base = conversion == 'o' ? 8 : conversion == 'd' ? 10 : 16;
    const char* digit_set = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    for (std::uint32_t rest = magnitude; rest != 0; rest /= base)
        digits.insert(digits.begin(), digit_set[rest % base]);
    // The digit loop produces nothing for 0, so the default precision of 1 supplies the single
    // "0". With an explicit precision of 0 the text stays empty, and with precision 3 the value 7
    // becomes "007".
    const std::size_t precision = field.precision.value_or(1);
    if (digits.size() < precision)
        digits.insert(0, precision - digits.size(), '0');
    // Octal gains a leading zero only if precision has not already put one there, while a
    // hexadecimal zero gets no prefix. The prefix can reuse `sign` because only 'd' sets a sign,
    // and it then counts towards the width like one.
    if (field.alternate) {
        if (conversion == 'o' && (digits.empty() || digits.front() != '0'))
            digits.insert(digits.begin(), '0');
        else if ((conversion == 'x' || conversion == 'X') && magnitude != 0)
            sign = conversion == 'x' ? "0x" : "0X";
    }
    std::size_t length = sign.size() + digits.size();
    if (length >= field.width)
        return sign + digits;
    const std::size_t fill = field.width - length;
    // Left alignment is tested before zero padding and so wins over it; zeros added on the right
    // would change the number.
    if (field.left)
        return sign + digits + std::string(fill, ' ');
    // Zeros go between sign and digits: -42 at width 5 gives "-0042", where blank padding gives "
    // -42".
    if (field.zero && !field.precision)
        return sign + std::string(fill, '0') + digits;
    return std::string(fill, ' ') + sign + digits;
}

// The text of "unrecognized format option": the whole character at `position`.
std::string character_at(std::string_view text, std::size_t position) {
    const DecodedCharacter decoded = decode_utf8(text, position);
    std::string out;
    append_utf8(out, decoded.code_point);
    return out;
}

// State for a single expansion. `text_` is a view, so the capability's characters must outlive the
// object, and `position_` always points at the next unread byte.
class Expander {
  public:
    Expander(std::string_view capability, std::span<const std::int32_t> parameters)
        : text_(capability) {
        for (std::size_t i = 0; i < parameters.size() && i < kParameterCount; ++i)
            parameters_[i] = parameters[i];
    }

    // Returning early on a failed operation skips the final append, which is what keeps `output`
    // unchanged on error. Bytes other than '%' are copied one at a time, so multi-byte UTF-8 text
    // passes through intact.
    IoStatus run(std::string& output) {
        while (position_ < text_.size()) {
            const char c = text_[position_++];
            if (c != '%') {
                output_ += c;
                continue;
            }
            if (at_end())
                break;  // a lone '%' at the very end stands for nothing
            RFE_TRY(operation());
        }
        output += output_;
        return IoStatus::success();
    }

  private:
    bool at_end() const { return position_ >= text_.size(); }

    // Leaves `value` untouched when the stack is empty, so a failed %P does not alter its
    // variable.
    IoStatus pop(std::int32_t& value) {
        if (stack_.empty())
            return invalid("stack is empty");
        value = stack_.back();
        stack_.pop_back();
        return IoStatus::success();
    }

    // The right operand was pushed last and therefore comes off first. For "%{7}%{2}%-" this gives
    // second = 2 and first = 7, and the subtraction yields 5.
    IoStatus pop_two(std::int32_t& first, std::int32_t& second) {
        RFE_TRY(pop(second));
        return pop(first);
    }

    // The operation after a '%' (there is at least one more character).
    IoStatus operation() {
        const std::size_t start = position_;
        const char op = text_[position_++];
        std::int32_t a = 0;
        std::int32_t b = 0;
        switch (op) {
            case '%':
                output_ += '%';
                return IoStatus::success();
            case 'c': {
                RFE_TRY(pop(a));
                // %c emits exactly one raw byte, hence the limit of 0 to 255; larger values are
                // not encoded as UTF-8.
                if (a < 0 || a > 0xFF)
                    return invalid("Formatting argument out of range");
                // A zero goes out as 0200, which a seven-bit line delivers as NUL.
                output_ += static_cast<char>(a == 0 ? 0200 : a);
                return IoStatus::success();
            }
            case 'p':
                // A string that stops in the middle of an operation is not an error: the operation
                // does nothing, the main loop sees the end, and the text produced so far is kept.
                // "abc%p" gives "abc".
                if (at_end())
                    return IoStatus::success();
                // Parameters are numbered from 1, so %p3 reads index 2 and %p0 is rejected.
                if (const char n = text_[position_++]; n >= '1' && n <= '9') {
                    stack_.push_back(parameters_[static_cast<std::size_t>(n - '1')]);
                    return IoStatus::success();
                }
                return invalid("bad param number");
            case 'P':
            case 'g':
                return variable(op);
            case '\'':
                // Two more bytes are needed, the character and its closing quote, before either
                // may be read.
                if (text_.size() - position_ < 2) {
                    position_ = text_.size();  // the string ended inside the constant
                    return IoStatus::success();
                }
                if (text_[position_ + 1] != '\'')
                    return invalid("malformed character constant");
                // Going through unsigned char makes bytes from 0x80 up push 128 to 255 instead of
                // negative numbers. %'A' pushes 65.
                stack_.push_back(static_cast<unsigned char>(text_[position_]));
                position_ += 2;
                return IoStatus::success();
            case '{':
                return integer_constant();
            case 'l':
                // Popping before the failure means an empty stack is reported as such, ahead of
                // the complaint about the operand's type.
                RFE_TRY(pop(a));
                return invalid("a non-str was used with %l");
            case 's':
                return format(op, FieldFormat{});
            case 'd':
            case 'o':
            case 'x':
            case 'X':
                return format(op, FieldFormat{});
            // '+' and '-' directly after '%' are arithmetic, so as flags they must follow a ':' as
            // in "%:-5d". '#', ' ', '.' and digits have no other meaning here and may start a
            // conversion themselves.
            case ':':
            case '#':
            case ' ':
            case '.':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                // Steps back so that the conversion parser sees this character again as its first
                // flag, digit or dot.
                --position_;
                return formatted_conversion();
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case '&':
            case '|':
            case '^':
            case '=':
            case '>':
            case '<':
            case 'A':
            case 'O':
                RFE_TRY(pop_two(a, b));
                stack_.push_back(binary(op, a, b));
                return IoStatus::success();
            case '!':
                RFE_TRY(pop(a));
                stack_.push_back(a == 0 ? 1 : 0);
                return IoStatus::success();
            case '~':
                RFE_TRY(pop(a));
                stack_.push_back(wrap(~bits(a)));
                return IoStatus::success();
            case 'i':
                // Changes the stored parameters, so only later %p1 and %p2 see it; values already
                // pushed stay as they were. With parameters 4 and 9, "%i%p1%d;%p2%d" gives "5;10",
                // turning zero-based positions into one-based ones.
                parameters_[0] = wrap(bits(parameters_[0]) + 1);
                parameters_[1] = wrap(bits(parameters_[1]) + 1);
                return IoStatus::success();
            // These only mark where a conditional begins and ends. They matter to skip_branch,
            // while in normal execution they have no effect.
            case '?':
            case ';':
                return IoStatus::success();
            case 't':
                // A non-zero condition just carries on into the branch that follows. For zero, the
                // position moves to the else part, or past the end of the conditional if there is
                // none.
                RFE_TRY(pop(a));
                if (a == 0)
                    skip_branch(true);
                return IoStatus::success();
            case 'e':
                // Reaching %e in normal flow means the branch before it was taken, so everything
                // up to the matching %; must be passed over.
                skip_branch(false);
                return IoStatus::success();
            default:
                return invalid("unrecognized format option " + character_at(text_, start));
        }
    }

    static std::int32_t binary(char op, std::int32_t a, std::int32_t b) {
        switch (op) {
            case '+':
                return wrap(bits(a) + bits(b));
            case '-':
                return wrap(bits(a) - bits(b));
            case '*':
                return wrap(bits(a) * bits(b));
            case '/':
                // Division by zero yields 0 instead of trapping. Dividing by -1 is done as an
                // unsigned negation because INT32_MIN / -1 overflows; here it wraps back to
                // INT32_MIN.
                if (b == 0)
                    return 0;
                if (b == -1)
                    return wrap(0U - bits(a));
                return a / b;
            case 'm':
                // The remainder by -1 is 0 for every number, and answering directly avoids the
                // undefined INT32_MIN % -1.
                if (b == 0 || b == -1)
                    return 0;
                return a % b;
            case '&':
                return wrap(bits(a) & bits(b));
            case '|':
                return wrap(bits(a) | bits(b));
            case '^':
                return wrap(bits(a) ^ bits(b));
            case '=':
                return a == b ? 1 : 0;
            case '>':
                return a > b ? 1 : 0;
            case '<':
                return a < b ? 1 : 0;
            case 'A':
                return a != 0 && b != 0 ? 1 : 0;
            default:  // 'O'
                return a != 0 || b != 0 ? 1 : 0;
        }
    }

    // %P[a-zA-Z] stores the popped value, %g[a-zA-Z] pushes a variable.
    IoStatus variable(char op) {
        if (at_end())
            return IoStatus::success();
        const char name = text_[position_++];
        std::int32_t* slot = nullptr;
        if (name >= 'a' && name <= 'z')
            slot = &dynamic_[static_cast<std::size_t>(name - 'a')];
        else if (name >= 'A' && name <= 'Z')
            slot = &static_[static_cast<std::size_t>(name - 'A')];
        else
            return invalid(op == 'P' ? "bad variable name in %P" : "bad variable name in %g");
        // Popping straight into the slot performs the store, and an empty stack becomes the
        // operation's error.
        if (op == 'P')
            return pop(*slot);
        stack_.push_back(*slot);
        return IoStatus::success();
    }

    // %{digits}
    IoStatus integer_constant() {
        // The limit is checked after each digit, so the 64-bit accumulator never gets near
        // overflow: %{2147483647} is accepted and %{2147483648} fails. A minus sign is not a digit
        // and is refused, while "%{}" pushes 0.
        std::int64_t value = 0;
        while (!at_end()) {
            const char c = text_[position_++];
            if (c == '}') {
                stack_.push_back(static_cast<std::int32_t>(value));
                return IoStatus::success();
            }
            if (!is_digit(c))
                return invalid("bad int constant");
            value = value * 10 + (c - '0');
            if (value > INT32_MAX)
                return invalid("int constant too large");
        }
        return IoStatus::success();  // the string ended inside the constant
    }

    // %[[:]flags][width[.precision]][doxXs], from the character after the '%'.
    IoStatus formatted_conversion() {
        enum class State { Flags, Width, Precision };
        State state = State::Flags;
        FieldFormat field;
        if (text_[position_] == ':')
            ++position_;
        while (!at_end()) {
            const char c = text_[position_++];
            if (is_conversion(c))
                return format(c, field);
            if (state == State::Flags && (c == '-' || c == '+' || c == '#' || c == ' ')) {
                field.left |= c == '-';
                field.plus |= c == '+';
                field.alternate |= c == '#';
                field.space |= c == ' ';
            } else if (state == State::Flags && is_digit(c)) {
                state = State::Width;
                // The first digit both starts the width and decides zero padding: "%05d" sets
                // `zero`, then width 0 grows to 5.
                field.zero = c == '0';
                field.width = static_cast<std::size_t>(c - '0');
            } else if (state == State::Width && is_digit(c)) {
                field.width = field.width * 10 + static_cast<std::size_t>(c - '0');
                // Checking after every digit bounds the padding that can be requested and keeps
                // the multiplication from overflowing on a long run of digits.
                if (field.width > kMaxFormatWidth)
                    return invalid("format width overflow");
            } else if (state != State::Precision && c == '.') {
                state = State::Precision;
                // A dot with no digits after it means precision 0, as in printf.
                field.precision = 0;
            } else if (state == State::Precision && is_digit(c)) {
                field.precision = *field.precision * 10 + static_cast<std::size_t>(c - '0');
                if (*field.precision > kMaxFormatPrecision)
                    return invalid("format precision overflow");
            } else if (is_letter(c)) {
                return invalid("bad FormatOp char");
            } else {
                return invalid("invalid format specifier");
            }
        }
        return IoStatus::success();  // the string ended inside the conversion
    }

    IoStatus format(char conversion, const FieldFormat& field) {
        std::int32_t value = 0;
        RFE_TRY(pop(value));
        // Every value on the stack is a number; %s has no string to print.
        if (conversion == 's')
            return invalid("non-number on stack with %s");
        output_ += format_number(value, conversion, field);
        return IoStatus::success();
    }

    // Skips to the end of the current branch of a conditional: after a false %t, to just
    // behind its %e (or its %;); after a taken branch reaches %e, to just behind the %;.
    // Nested conditionals are passed over whole.
    void skip_branch(bool stop_at_else) {
        // Counts the %? still open inside the skipped text, so a nested %e or %; is not mistaken
        // for the one belonging to this conditional. In "%?A%tB%eC%tD%eE%;" a taken B skips with
        // stop_at_else false, passing the second %e as well and resuming behind %;.
        int depth = 0;
        while (!at_end()) {
            if (text_[position_++] != '%' || at_end())
                continue;
            // Consuming the character after each '%' makes "%%" a unit, so the 'e' in "%%e" is
            // plain text and not an else.
            const char op = text_[position_++];
            if (op == '?') {
                ++depth;
            } else if (op == ';') {
                if (depth == 0)
                    return;
                --depth;
            } else if (op == 'e' && stop_at_else && depth == 0) {
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::array<std::int32_t, kParameterCount> parameters_{};
    std::array<std::int32_t, kVariableCount> dynamic_{};
    std::array<std::int32_t, kVariableCount> static_{};
    std::vector<std::int32_t> stack_;
    std::string output_;
};

}  // namespace

IoStatus expand_parameterized(std::string_view capability, std::span<const std::int32_t> parameters,
                              std::string& output) {
    return Expander(capability, parameters).run(output);
}

}  // namespace run_front_end
