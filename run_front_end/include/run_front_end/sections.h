#pragma once

// Sections: variants of a test that share its set-up.
//
//   TEST(cart) {
//       Cart cart = two_items();           shared: runs on every pass
//       SECTION("remove one") { ... }      a leaf
//       SECTION("empty it") {
//           cart.clear();
//           SECTION("then add") { ... }    a leaf inside a section
//       }
//   }
//
// The test's body runs once for each leaf, from the top, entering one new leaf each pass and
// passing over the others; code outside the sections runs on every pass. A section is known by
// its place in the source, its text and how many times the same section came before it in the
// enclosing one on that pass: a section in a loop runs once for each iteration, and two
// sections with the same text both run. A failure's report names the path of sections it was
// raised in ("  section: empty it / then add"). A failure that stops a pass ends that pass
// only: the other leaves still run, and the test fails. Sections are not tests: reports show
// the one test. On a thread the test starts, a section is a plain block, entered each time.
// RFE_SECTION is the prefixed form.

#include <string_view>

#include "run_front_end/source_location.h"

namespace run_front_end::detail {

// A section met by the running pass: entered or passed over, and left at the end of its block.
class SectionVisit {
  public:
    explicit SectionVisit(std::string_view text, SourcePlace where = SourcePlace::current());
    ~SectionVisit();
    SectionVisit(const SectionVisit&) = delete;
    SectionVisit& operator=(const SectionVisit&) = delete;

    bool entered() const { return entered_; }

  private:
    bool entered_ = false;
    bool tracked_ = false;
    int exceptions_at_entry_ = 0;
};

}  // namespace run_front_end::detail

#define RFE_SECTION_JOIN2(a, b) a##b
#define RFE_SECTION_JOIN(a, b) RFE_SECTION_JOIN2(a, b)
#define RFE_SECTION_VISIT(visit, text) \
    if (const ::run_front_end::detail::SectionVisit visit(text); visit.entered())
#define RFE_SECTION(text) RFE_SECTION_VISIT(RFE_SECTION_JOIN(rfe_section_, __COUNTER__), text)

#ifndef RFE_NO_SHORT_MACROS
#define SECTION(text) RFE_SECTION(text)
#endif
