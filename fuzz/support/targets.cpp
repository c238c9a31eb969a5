/*
 * Takes one connector through its own queries, then a reader's, then teardown, with read errors
 * tolerated.
 */
#include "support/targets.hpp"

#include "support/exercise.hpp"
#include "support/findings.hpp"

namespace tamsil_fuzz {

void read_everything(WorldConnector*& connector) {
  exercise_connector(connector);
  WorldReader* reader = nullptr;
  if (no_panic(world_reader_from_connector(&reader, connector), "world_reader_from_connector") ==
      Error_Ok) {
    for (int pass = 0; pass < 2; ++pass) {
      no_panic(world_reader_read_incremental(reader), "world_reader_read_incremental");
    }
    exercise_reader_and_destroy(reader);
  }
  // Needed on both paths: making a reader empties the connector but does not free it.
  no_panic(world_connector_destroy(&connector), "world_connector_destroy");
}

}  // namespace tamsil_fuzz
