// How a fuzz target reports what it finds, and the library's log around it.
//
// A finding prints one line on stderr and aborts, so that the fuzzer keeps the
// input as a crash. Findings beyond the sanitizers' own:
//  - a Panic: returned by an export, handed to a reader's error callback, or
//    logged ("Panic in (NAME): ..."), since a panic is always a defect of the
//    library whatever the input. A logged panic line that contains the text of
//    the environment variable TAMSIL_FUZZ_KNOWN_PANIC is let through (with the
//    Panic code and callback that come with it), so that a long run can go on
//    past a known fault that is being mended;
//  - a broken promise that a target checks itself (see the targets).
// Logging is set up once, at level Warn, and drained after every input so
// that the queue stays small; the drained lines are only examined, and printed
// on stderr when the environment variable TAMSIL_FUZZ_LOG is set.
#pragma once

#include "tamsil.h"

namespace tamsil_fuzz {

[[noreturn]] void finding(const char* what, const char* detail = "");

// init_logging at level Warn on the first call; later calls do nothing.
void start_logging();

// Hands every queued log line to a check for panic lines.
void drain_log();

// `code` of the export `call`: a finding when it is Panic.
Error no_panic(Error code, const char* call);

// An ErrorCallback that makes a Panic a finding (error_ctx is not used).
void on_reader_error(Error error, void* error_ctx);

}  // namespace tamsil_fuzz
