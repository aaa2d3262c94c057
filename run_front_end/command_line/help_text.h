#pragma once

#include <string>
#include <string_view>

#include "io_status.h"
#include "output_sink.h"

namespace run_front_end {

// The full help text: usage line, option listing and the explanations after it.
std::string help_text(std::string_view invocation_name);

// Writes help_text in one piece.
IoStatus print_help(std::string_view invocation_name, OutputSink& out);

}  // namespace run_front_end
