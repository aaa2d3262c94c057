/*
 * Enforces many readers or one writer, at run time, on a value reached through const references.
 * Both borrow calls test the cell's shared marks, then return a guard that holds its mark until
 * destroyed. A conflicting request goes to raise_failure before any guard is made.
 */
#pragma once

#include <cstddef>
#include <utility>

#include "run_front_end/failure_stop.h"
#include "run_front_end/source_location.h"

namespace run_front_end {

// Holds a value that may be changed through a shared reference, and checks at run time
// that a change never overlaps another access. Used by one thread at a time.
template <typename T>
class CheckedCell {
  public:
    CheckedCell() = default;
    explicit CheckedCell(T value) : value_(std::move(value)) {}
    // Guards point back at their cell, so it must stay in place and outlive them.
    CheckedCell(const CheckedCell&) = delete;
    CheckedCell& operator=(const CheckedCell&) = delete;

    class Reader {
      public:
        explicit Reader(const CheckedCell& cell) : cell_(&cell) { ++cell_->readers_; }
        // A copied guard would lower readers_ twice after raising it once.
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        ~Reader() { --cell_->readers_; }
        const T& operator*() const { return cell_->value_; }
        const T* operator->() const { return &cell_->value_; }

      private:
        const CheckedCell* cell_;
    };

    class Writer {
      public:
        explicit Writer(const CheckedCell& cell) : cell_(&cell) { cell_->writing_ = true; }
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        ~Writer() { cell_->writing_ = false; }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

      private:
        const CheckedCell* cell_;
    };

    Reader borrow(SourcePlace where = SourcePlace::current()) const {
        if (writing_)
            raise_failure("CheckedCell already mutably borrowed", where);
        return Reader(*this);
    }

    Writer borrow_mut(SourcePlace where = SourcePlace::current()) const {
        // With one Reader alive readers_ is 1 and this fails, while another borrow passes and
        // makes it 2.
        if (writing_ || readers_ != 0)
            raise_failure("CheckedCell already borrowed", where);
        return Writer(*this);
    }

  private:
    mutable T value_{};
    mutable std::size_t readers_ = 0;
    mutable bool writing_ = false;
};

}  // namespace run_front_end
