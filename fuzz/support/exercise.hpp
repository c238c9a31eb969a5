// Runs everything a caller can ask of a recording source, so that a fuzz
// target reaches every query with whatever a damaged recording left behind.
//
// Every returned slice, string and nested array is read in full before the
// next call, so that a result pointing at freed or too little memory is a
// sanitizer report. A Panic anywhere is a finding (support/findings.hpp);
// Error codes are expected and ignored.
#pragma once

#include "tamsil.h"

namespace tamsil_fuzz {

// The connector's state, versions and compatibility.
void exercise_connector(WorldConnector* connector);

// Every reader query for the users the reader lists (a few of them) and for
// users it does not know, over ranges and moments around the recording's time
// span; then a world view of each such user, scrubbed to those moments. The
// reader is destroyed (and nulled) before the last view is asked again, since
// a view keeps what it copied.
void exercise_reader_and_destroy(WorldReader*& reader);

}  // namespace tamsil_fuzz
