/*
 * Turns the arguments of a GENERATE into a list of values and gives the running pass one of them.
 * The macros wrap their arguments in a lambda that calls makeGenerators, which chains plain values
 * and generators into one generator of a single type. generate() hands meet_choice a callback that
 * drains this chain into a Generated list, then returns the element at the index it gets back.
 * Adapters own the generator they wrap and pull from it through get() and next(). A generator
 * stands on its first value once built, so get() comes before the first next().
 */
#pragma once

// GENERATE: each value of its generator runs the test (or the section it stands in) once,
// on the passes of the body (run_front_end/value_choices.h). The generator is made when the
// pass first meets it on its path and read to its end at once: an endless one needs take().
// random() draws from the run's seed (run_front_end/run_seed.h), a fixed one when the run has
// none, reset at each test's start.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "catch2/drop_in/prelude.hpp"
#include "run_front_end/value_choices.h"

namespace Catch {

namespace Detail {
// The random engine of the calling thread, reset at each test's start.
std::mt19937_64& random_engine();
void reset_random_engine();
// Must not return: generate() reads the chosen element right after the check that calls this.
[[noreturn]] void no_generated_values(::run_front_end::SourcePlace where);
}  // namespace Detail

namespace Generators {

// The contract the adapters build on: get() is valid from construction on, next() moves to the
// following value, and after next() returned false get() must not be called again. The reference
// from get() holds until the next call of next(), as some generators overwrite their value in
// place.
template <typename T>
class IGenerator {
  public:
    virtual ~IGenerator() = default;
    virtual const T& get() const = 0;
    virtual bool next() = 0;
};

// Sole owner of a generator, movable but not copyable, which is why the adapters take it by &&. A
// wrapper that was moved from holds null and must not be read.
template <typename T>
class GeneratorWrapper {
  public:
    explicit GeneratorWrapper(IGenerator<T>* generator) : generator_(generator) {}
    explicit GeneratorWrapper(std::unique_ptr<IGenerator<T>> generator)
        : generator_(std::move(generator)) {}
    const T& get() const { return generator_->get(); }
    bool next() { return generator_->next(); }

  private:
    std::unique_ptr<IGenerator<T>> generator_;
};

template <typename T>
class FixedValuesGenerator final : public IGenerator<T> {
  public:
    explicit FixedValuesGenerator(std::vector<T> values) : values_(std::move(values)) {
        // get() reads element 0 before any next(), so an empty list has to be refused here.
        if (values_.empty())
            throw std::invalid_argument("a generator without values");
    }
    const T& get() const override { return values_[index_]; }
    bool next() override { return ++index_ < values_.size(); }

  private:
    std::vector<T> values_;
    std::size_t index_ = 0;
};

template <typename T>
GeneratorWrapper<std::decay_t<T>> value(T&& single) {
    return GeneratorWrapper<std::decay_t<T>>(
        new FixedValuesGenerator<std::decay_t<T>>({std::forward<T>(single)}));
}
template <typename T>
GeneratorWrapper<T> values(std::initializer_list<T> listed) {
    return GeneratorWrapper<T>(new FixedValuesGenerator<T>(std::vector<T>(listed)));
}

// Several generators one after the other.
template <typename T>
class Generators final : public IGenerator<T> {
  public:
    void add(GeneratorWrapper<T>&& generator) { generators_.push_back(std::move(generator)); }
    void add(T&& single) { generators_.push_back(value(std::move(single))); }
    const T& get() const override { return generators_[current_].get(); }
    // When one generator runs out, the following one is not advanced, since it already stands on
    // its first value: 1, values({2, 3}), 4 gives 1, 2, 3, 4.
    bool next() override {
        if (generators_[current_].next())
            return true;
        return ++current_ < generators_.size();
    }

  private:
    std::vector<GeneratorWrapper<T>> generators_;
    std::size_t current_ = 0;
};

template <typename T>
struct as {};

namespace Detail {
template <typename T>
void add_to(Generators<T>&) {}
// Peels off one argument per call, in order, until the overload without arguments ends the
// recursion. A wrapper of exactly T is moved in whole; anything else is converted with T(...) and
// becomes a generator of one value.
template <typename T, typename First, typename... Rest>
void add_to(Generators<T>& all, First&& first, Rest&&... rest) {
    if constexpr (std::is_same_v<std::decay_t<First>, GeneratorWrapper<T>>)
        all.add(std::forward<First>(first));
    else
        all.add(T(std::forward<First>(first)));
    add_to(all, std::forward<Rest>(rest)...);
}
// The element type an argument stands for: its decayed type, or T for a GeneratorWrapper<T>.
template <typename T>
struct generated {
    using type = std::decay_t<T>;
};
template <typename T>
struct generated<GeneratorWrapper<T>> {
    using type = T;
};
}  // namespace Detail

// The first argument alone fixes the type and the rest are converted to it: makeGenerators(1, 2.5)
// yields the ints 1 and 2.
template <typename First, typename... Rest>
GeneratorWrapper<typename Detail::generated<std::decay_t<First>>::type> makeGenerators(
    First&& first, Rest&&... rest) {
    using T = typename Detail::generated<std::decay_t<First>>::type;
    auto all = std::make_unique<Generators<T>>();
    Detail::add_to(*all, std::forward<First>(first), std::forward<Rest>(rest)...);
    return GeneratorWrapper<T>(std::move(all));
}
// Chosen when the first argument is an as<T>, which only names the type and adds no value:
// as<std::string>{}, "a", "b" yields strings where the literals alone would yield pointers.
template <typename T, typename... Rest>
GeneratorWrapper<T> makeGenerators(as<T>, Rest&&... rest) {
    auto all = std::make_unique<Generators<T>>();
    Detail::add_to(*all, std::forward<Rest>(rest)...);
    return GeneratorWrapper<T>(std::move(all));
}

// Adapters: each reads the generator it wraps.
template <typename T>
class TakeGenerator final : public IGenerator<T> {
  public:
    TakeGenerator(std::size_t count, GeneratorWrapper<T>&& inner)
        : inner_(std::move(inner)), count_(count) {
        if (count_ == 0)
            throw std::invalid_argument("take(0, ...) makes no values");
    }
    const T& get() const override { return inner_.get(); }
    // The count is tested first, so the wrapped generator is not advanced past the last value
    // taken. Over random(), take(3, ...) makes exactly three draws: one at construction and two
    // here.
    bool next() override { return ++taken_ < count_ && inner_.next(); }

  private:
    GeneratorWrapper<T> inner_;
    std::size_t count_;
    std::size_t taken_ = 0;
};
template <typename T>
GeneratorWrapper<T> take(std::size_t count, GeneratorWrapper<T>&& inner) {
    return GeneratorWrapper<T>(new TakeGenerator<T>(count, std::move(inner)));
}

template <typename T, typename Predicate>
class FilterGenerator final : public IGenerator<T> {
  public:
    FilterGenerator(Predicate predicate, GeneratorWrapper<T>&& inner)
        : inner_(std::move(inner)), predicate_(std::move(predicate)) {
        // The wrapped generator's first value may fail the predicate, so the search for a first
        // match runs here to make get() valid at once. Over an endless generator that never
        // matches, this search does not end.
        if (!predicate_(inner_.get()) && !next())
            throw std::invalid_argument("filter(...) let no value through");
    }
    const T& get() const override { return inner_.get(); }
    bool next() override {
        while (inner_.next()) {
            if (predicate_(inner_.get()))
                return true;
        }
        return false;
    }

  private:
    GeneratorWrapper<T> inner_;
    Predicate predicate_;
};
template <typename T, typename Predicate>
GeneratorWrapper<T> filter(Predicate&& predicate, GeneratorWrapper<T>&& inner) {
    return GeneratorWrapper<T>(new FilterGenerator<T, std::decay_t<Predicate>>(
        std::forward<Predicate>(predicate), std::move(inner)));
}

template <typename T>
class RepeatGenerator final : public IGenerator<T> {
  public:
    // Reads the wrapped generator to its end, as it cannot be rewound; an endless one must go
    // through take() before it gets here.
    RepeatGenerator(std::size_t times, GeneratorWrapper<T>&& inner) : times_(times) {
        values_.push_back(inner.get());
        while (inner.next())
            values_.push_back(inner.get());
    }
    const T& get() const override { return values_[index_]; }
    bool next() override {
        if (++index_ < values_.size())
            return true;
        // Starts the list again and counts the finished round: two times over 1, 2 gives 1, 2, 1,
        // 2, then the second wrap makes round_ 2 and ends it.
        index_ = 0;
        return ++round_ < times_;
    }

  private:
    std::vector<T> values_;
    std::size_t times_;
    std::size_t index_ = 0;
    std::size_t round_ = 0;
};
template <typename T>
GeneratorWrapper<T> repeat(std::size_t times, GeneratorWrapper<T>&& inner) {
    return GeneratorWrapper<T>(new RepeatGenerator<T>(times, std::move(inner)));
}

template <typename T, typename U, typename Function>
class MapGenerator final : public IGenerator<T> {
  public:
    MapGenerator(Function function, GeneratorWrapper<U>&& inner)
        : inner_(std::move(inner)),
          function_(std::move(function)),
          current_(function_(inner_.get())) {}
    const T& get() const override { return current_; }
    bool next() override {
        if (!inner_.next())
            return false;
        current_ = function_(inner_.get());
        return true;
    }

  private:
    // The order of these three members matters: current_ is initialized by calling function_ on
    // the value of inner_, so both must be built before it.
    GeneratorWrapper<U> inner_;
    Function function_;
    T current_;
};
// Takes the result type from the function itself, without reference or const.
template <typename Function, typename U,
          typename T = std::remove_cvref_t<std::invoke_result_t<Function, const U&>>>
GeneratorWrapper<T> map(Function&& function, GeneratorWrapper<U>&& inner) {
    return GeneratorWrapper<T>(new MapGenerator<T, U, std::decay_t<Function>>(
        std::forward<Function>(function), std::move(inner)));
}
// For a result type named by the caller, as in map<double>(f, ...): what the function returns is
// converted to T.
template <typename T, typename U, typename Function>
GeneratorWrapper<T> map(Function&& function, GeneratorWrapper<U>&& inner) {
    return GeneratorWrapper<T>(new MapGenerator<T, U, std::decay_t<Function>>(
        std::forward<Function>(function), std::move(inner)));
}

template <typename T>
class ChunkGenerator final : public IGenerator<std::vector<T>> {
  public:
    ChunkGenerator(std::size_t size, GeneratorWrapper<T>&& inner)
        : inner_(std::move(inner)), size_(size) {
        fill(true);
    }
    const std::vector<T>& get() const override { return chunk_; }
    bool next() override { return fill(false); }

  private:
    // Collects the next size_ values. For the first chunk the wrapped generator already stands on
    // an unread value, so it is not advanced; later chunks must step past the last value read.
    // Values 1, 2, 3 in chunks of 2 give {1, 2}; the 3 left over makes this return false and is
    // dropped.
    bool fill(bool first) {
        chunk_.clear();
        // A size of 0 gives a single empty chunk: the true of the first call is followed by false
        // from next().
        if (size_ == 0)
            return first;
        if (!first && !inner_.next())
            return false;
        chunk_.push_back(inner_.get());
        while (chunk_.size() < size_) {
            if (!inner_.next())
                return false;
            chunk_.push_back(inner_.get());
        }
        return true;
    }
    GeneratorWrapper<T> inner_;
    std::size_t size_;
    std::vector<T> chunk_;
};
template <typename T>
GeneratorWrapper<std::vector<T>> chunk(std::size_t size, GeneratorWrapper<T>&& inner) {
    return GeneratorWrapper<std::vector<T>>(new ChunkGenerator<T>(size, std::move(inner)));
}

// Sources.
template <typename T>
class RangeGenerator final : public IGenerator<T> {
  public:
    RangeGenerator(T start, T end, T step) : current_(start), end_(end), step_(step) {
        // A zero step would never reach the end, and a step pointing away from it would make no
        // value that get() could return.
        if (step_ == T(0) || (step_ > T(0) ? start >= end : start <= end))
            throw std::invalid_argument("range(...) makes no values");
    }
    const T& get() const override { return current_; }
    bool next() override {
        // The cast brings the sum back to T, since types narrower than int are added as int. The
        // end itself is left out: range(1, 6, 2) gives 1, 3, 5 and stops at 7.
        current_ = static_cast<T>(current_ + step_);
        return step_ > T(0) ? current_ < end_ : current_ > end_;
    }

  private:
    T current_;
    T end_;
    T step_;
};
template <typename T>
GeneratorWrapper<T> range(const T& start, const T& end, const T& step) {
    return GeneratorWrapper<T>(new RangeGenerator<T>(start, end, step));
}
// Counts upwards by 1, so a start at or above the end throws; counting down needs the form with a
// negative step.
template <typename T>
GeneratorWrapper<T> range(const T& start, const T& end) {
    return GeneratorWrapper<T>(new RangeGenerator<T>(start, end, T(1)));
}

// Copies the elements, so later changes to the source do not reach the generator. An empty range
// throws, as it does for the container form below.
template <typename Iterator, typename T = typename std::iterator_traits<Iterator>::value_type>
GeneratorWrapper<T> from_range(Iterator first, Iterator last) {
    return GeneratorWrapper<T>(new FixedValuesGenerator<T>(std::vector<T>(first, last)));
}
template <typename Container, typename T = typename Container::value_type>
GeneratorWrapper<T> from_range(const Container& container) {
    return GeneratorWrapper<T>(
        new FixedValuesGenerator<T>(std::vector<T>(container.begin(), container.end())));
}

// The column types have to be written out, as in table<int, std::string>({...}), because decay_t
// hides them from deduction.
template <typename... Ts>
GeneratorWrapper<std::tuple<Ts...>> table(
    std::initializer_list<std::tuple<std::decay_t<Ts>...>> rows) {
    return values<std::tuple<Ts...>>(rows);
}

// Endless, as next() never returns false. Each draw advances the thread's shared engine, so the
// values depend on how many draws other generators made before in the same test.
template <typename T>
class RandomGenerator final : public IGenerator<T> {
  public:
    RandomGenerator(T low, T high) : low_(low), high_(high) { draw(); }
    const T& get() const override { return current_; }
    bool next() override {
        draw();
        return true;
    }

  private:
    void draw() {
        // The bounds differ by kind: integers include both low and high, floating point numbers
        // leave high out. Either way low must not exceed high.
        if constexpr (std::is_integral_v<T>)
            current_ =
                std::uniform_int_distribution<T>(low_, high_)(Catch::Detail::random_engine());
        else
            current_ =
                std::uniform_real_distribution<T>(low_, high_)(Catch::Detail::random_engine());
    }
    T low_;
    T high_;
    T current_{};
};
template <typename T>
requires std::is_arithmetic_v<T> GeneratorWrapper<T> random(T low, T high) {
    return GeneratorWrapper<T>(new RandomGenerator<T>(low, high));
}

namespace Detail {
// Hides the element type behind ChoiceValues, so that code without knowledge of T can ask how many
// values there are.
template <typename T>
class Generated final : public ::run_front_end::detail::ChoiceValues {
  public:
    std::size_t size() const override { return values.size(); }
    std::vector<T> values;
};
}  // namespace Detail

// The value the running pass takes from the generator made by `make`.
template <typename Make>
auto generate(::run_front_end::SourcePlace where, const Make& make) {
    using T = std::remove_cvref_t<decltype(make().get())>;
    const ::run_front_end::detail::ValueChoice choice = ::run_front_end::detail::meet_choice(
        [&]() -> std::shared_ptr<::run_front_end::detail::ChoiceValues> {
            // Runs only when meet_choice asks for values. The type T above comes from a decltype,
            // which does not evaluate make(), so no generator is built or random number drawn for
            // it.
            auto generator = make();
            auto generated = std::make_shared<Detail::Generated<T>>();
            generated->values.push_back(generator.get());
            while (generator.next())
                generated->values.push_back(generator.get());
            return generated;
        },
        where);
    if (!choice.values || choice.index >= choice.values->size())
        Catch::Detail::no_generated_values(where);
    // The cast relies on the list having been made by the callback above with this same T. The
    // element is returned by copy, so the caller may change it freely.
    return static_cast<const Detail::Generated<T>&>(*choice.values).values[choice.index];
}

}  // namespace Generators
}  // namespace Catch

// The lambda captures nothing, so the arguments cannot use the test's local variables, apart from
// constants that need no capture. The using directive lets them name take, range and the others
// without a prefix.
#define GENERATE(...)                                    \
    ::Catch::Generators::generate(RFE_CATCH2_PLACE, [] { \
        using namespace ::Catch::Generators;             \
        return makeGenerators(__VA_ARGS__);              \
    })
// Local variables may be used here; the lambda holds copies of them, which the arguments cannot
// modify.
#define GENERATE_COPY(...)                                \
    ::Catch::Generators::generate(RFE_CATCH2_PLACE, [=] { \
        using namespace ::Catch::Generators;              \
        return makeGenerators(__VA_ARGS__);               \
    })
// Local variables are used by reference, which also suits ones that cannot be copied; what the
// arguments change in them stays changed.
#define GENERATE_REF(...)                                 \
    ::Catch::Generators::generate(RFE_CATCH2_PLACE, [&] { \
        using namespace ::Catch::Generators;              \
        return makeGenerators(__VA_ARGS__);               \
    })
