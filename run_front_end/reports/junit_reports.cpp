/*
 * Gathers the finished tests of a run and turns them into one JUnit XML document. begin_run writes
 * only the XML declaration, test_finished stores a copy of each result, and end_run builds the
 * rest from those results and the final tally and writes it in one piece. No test therefore
 * appears in the output before end_run. junit_names decides, by the kind of test, how a name is
 * split into the class and name attributes.
 */
#include "junit_reports.h"

#include "decimal_text.h"
#include "run_front_end/failure_stop.h"
#include "xml_text.h"

namespace run_front_end {
namespace {

// Gives the text without blanks at either end: in " a b " the first kept index is 1 and the last
// is 3, so 3 characters remain, "a b". All-blank text must return early, as substr with npos as
// its start would throw.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Cuts at the only " - " and trims both halves, so "lib - sum" gives "lib" and "sum". The second
// search starts after the whole first separator, so overlapping ones count once: "a - - b" is
// accepted and gives "a" and "- b".
std::pair<std::string, std::string> doc_names(std::string_view name) {
    constexpr std::string_view separator = " - ";
    const std::size_t at = name.find(separator);
    if (at == std::string_view::npos ||
        name.find(separator, at + separator.size()) != std::string_view::npos) {
        raise_failure("doc test name \"" + std::string(name) +
                      "\" does not hold \" - \" exactly once, between its class and its name");
    }
    return {std::string(trimmed(name.substr(0, at))),
            std::string(trimmed(name.substr(at + separator.size())))};
}

// Where the type list that ends a typed test's name ("name<std::string>") starts: at the "<"
// that matches the last ">"; the name's length when it ends otherwise.
std::size_t type_list_start(std::string_view name) {
    if (!name.ends_with('>'))
        return name.size();
    // Scanning from the right, each ">" opens a level and each "<" closes one. In "f<a<b>>" the
    // depth goes 1, 2, 1, 0 and the result is index 1. It cannot drop below zero, because the last
    // character is a ">" and the scan stops on reaching zero.
    std::size_t depth = 0;
    for (std::size_t at = name.size(); at-- > 0;) {
        if (name[at] == '>') {
            ++depth;
        } else if (name[at] == '<' && --depth == 0) {
            return at;
        }
    }
    // A name such as "m::a>" has no "<" to match its end, so it counts as having no type list.
    return name.size();
}

// The name split at every "::", found from the left (so "x:::y" is "x" and ":y"), outside the
// type list that ends a typed test's name: the last part is the name, the parts before it
// joined again are the class.
std::pair<std::string, std::string> unit_names(std::string_view name) {
    // Leaving the type list out of the search makes "a::f<std::string>" split into "a" and
    // "f<std::string>", not at the "::" between the brackets. The view starts where the name does,
    // so its indexes hold for the whole name too.
    const std::string_view outside_types = name.substr(0, type_list_start(name));
    std::size_t last = std::string_view::npos;
    // Stepping by 2 skips the whole separator. In "x:::y" the only hit is index 1; a search from
    // the right would hit index 2 and give "x:" and "y" instead.
    for (std::size_t at = outside_types.find("::"); at != std::string_view::npos;
         at = outside_types.find("::", at + 2)) {
        last = at;
    }
    if (last == std::string_view::npos)
        return {std::string(kTopLevelUnitClass), std::string(name)};
    return {std::string(name.substr(0, last)), std::string(name.substr(last + 2))};
}

// "<testcase classname=\"{prefix}{class}\" name=\"{name}\" time=\"{time}\"", unclosed.
std::string testcase_open(const TestDescriptor& test, std::string_view class_prefix,
                          const std::string& time) {
    // The prefix and the time go in unescaped, so they must hold no character special to XML. The
    // caller has to close the tag, which lets it choose between an empty element and one with
    // content.
    const auto [class_name, test_name] = junit_names(test);
    return "<testcase classname=\"" + std::string(class_prefix) + xml_attribute_text(class_name) +
           "\" name=\"" + xml_attribute_text(test_name) + "\" time=\"" + time + "\"";
}

std::string system_out(std::string_view output) {
    return "<system-out>" + cdata_text(output) + "</system-out>";
}

}  // namespace

// Integration and unknown tests keep their full name, with any "::" in it, under a fixed class
// word. Only a doc test's name can be refused.
std::pair<std::string, std::string> junit_names(const TestDescriptor& test) {
    switch (test.test_kind) {
        case TestKind::Integration:
            return {"integration", std::string(test.name)};
        case TestKind::Doc:
            return doc_names(test.name);
        case TestKind::Unit:
            return unit_names(test.name);
        case TestKind::Unknown:
            break;
    }
    return {"unknown", std::string(test.name)};
}

// The arguments are not needed: the counts come from the tally in end_run, and the seed is not
// reported.
IoStatus JunitReportWriter::begin_run(std::size_t, std::optional<std::uint64_t>) {
    RFE_TRY(out_.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    return out_.flush();
}

// A start leaves no trace; a test enters the document through test_finished or through the tally's
// list of unfinished tests.
IoStatus JunitReportWriter::test_started(const TestDescriptor&) {
    return IoStatus::success();
}

IoStatus JunitReportWriter::test_running_long(const TestDescriptor&) {
    return IoStatus::success();
}

IoStatus JunitReportWriter::test_finished(const TestDescriptor& test, const TestOutcome& outcome,
                                          const std::optional<Duration>& exec_time,
                                          std::string_view captured_output, const RunTally& tally) {
    // Only what the document will show is kept: a passed test's output is shown only with
    // --show-output, and a test that prints much must not be held twice for nothing.
    const bool shown = outcome.kind == TestOutcome::Failed ||
                       outcome.kind == TestOutcome::FailedWithMessage ||
                       (outcome.kind == TestOutcome::Passed && tally.show_output);
    // A missing time is stored as zero, so the time attribute has a value in every case. The
    // output is copied because the view need not stay valid until end_run.
    results_.push_back(Result{test, outcome, exec_time.value_or(Duration{}),
                              shown ? std::string(captured_output) : std::string()});
    return IoStatus::success();
}

ReportFormatter::EndResult JunitReportWriter::end_run(const RunTally& tally) {
    // The skipped count adds the unfinished tests to the ignored ones. It can be higher than the
    // number of skipped elements below, as tests ignored by their marking get no element.
    std::string document =
        "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" "
        "errors=\"0\" failures=\"" +
        std::to_string(tally.failed) + "\" tests=\"" + std::to_string(tally.total) +
        "\" skipped=\"" + std::to_string(tally.ignored + tally.not_run.size()) + "\" >";
    for (const Result& result : results_) {
        const std::string time = seconds_decimal(result.duration);
        const std::string& output = result.captured_output;
        switch (result.outcome.kind) {
            case TestOutcome::Ignored:
                // A test that skipped itself while it ran is listed, with its reason; one
                // ignored by its marking is counted only.
                if (result.outcome.skipped_at_run_time) {
                    document += testcase_open(result.test, "", time) + "><skipped";
                    if (result.test.ignore_message) {
                        document +=
                            " message=\"" + xml_attribute_text(*result.test.ignore_message) + "\"";
                    }
                    document += "/></testcase>";
                }
                break;
            case TestOutcome::Passed:
                document += testcase_open(result.test, "", time);
                if (output.empty() || !tally.show_output) {
                    document += "/>";
                } else {
                    document += ">" + system_out(output) + "</testcase>";
                }
                break;
            case TestOutcome::Failed:
            case TestOutcome::FailedWithMessage:
                document += testcase_open(result.test, "", time) + ">";
                // A failure without a message has the fixed type "assert"; one with a message uses
                // its own failure_type, which is not escaped and so must be plain text.
                if (result.outcome.kind == TestOutcome::Failed) {
                    document += "<failure type=\"assert\"/>";
                } else {
                    document += "<failure message=\"" + xml_attribute_text(result.outcome.message) +
                                "\" type=\"" + result.outcome.failure_type + "\"/>";
                }
                if (!output.empty())
                    document += system_out(output);
                document += "</testcase>";
                break;
            case TestOutcome::TimeLimitExceeded:
                // No output is written for a time limit failure, and test_finished does not keep
                // it for this kind.
                document += testcase_open(result.test, "", time) +
                            "><failure type=\"timeout\"/></testcase>";
                break;
            case TestOutcome::Benchmarked: {
                // The time is the benchmark's own total, not the stored duration: 2.5e9 ns become
                // 2.5 seconds.
                const double total_seconds = result.outcome.figures.total_ns / 1e9;
                document +=
                    testcase_open(result.test, "benchmark::", shortest_decimal(total_seconds)) +
                    " />";
                break;
            }
        }
    }
    // The tests a fault left unfinished are listed as skipped, with why.
    for (const UnfinishedTest& test : tally.not_run) {
        // An unfinished test has no measured time, so a plain 0 stands in the attribute.
        document += testcase_open(test.descriptor, "", "0") + "><skipped message=\"" +
                    xml_attribute_text(test.reason) + "\"/></testcase>";
    }
    document += "<system-out/><system-err/></testsuite></testsuites>\n";
    // Everything needed is in the document by now, so the stored outputs are dropped before the
    // write.
    results_.clear();

    // Flushing only after a good write keeps the write's error as the one returned. Success still
    // comes from the tally alone.
    IoStatus status = out_.write(document);
    if (status.ok())
        status = out_.flush();
    return EndResult{std::move(status), tally.succeeded()};
}

}  // namespace run_front_end
