#pragma once

// The one place that includes <windows.h>. Included by source files of the Windows platform
// implementation only, never by a header.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: these need its types.
#include <shellapi.h>
// The C runtime's file modes (_setmode).
#include <fcntl.h>
#include <io.h>
