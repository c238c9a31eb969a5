/*
 * Opens a recording through a connector and a reader built on it, times each incremental read, and
 * destroys the two in reverse order; a failing library call stops the program through check.
 */
#include "reader_session.hpp"

#include "measure.hpp"

namespace tamsil::bench {

ReaderSession::ReaderSession(const std::string& path) {
  check(world_connector_from_file(&connector_, path.c_str()), "world_connector_from_file");
  check(world_reader_from_connector(&reader_, connector_), "world_reader_from_connector");
}

ReaderSession::~ReaderSession() {
  check(world_reader_destroy(&reader_), "world_reader_destroy");
  check(world_connector_destroy(&connector_), "world_connector_destroy");
}

double ReaderSession::read() {
  return timed(
      [&] { check(world_reader_read_incremental(reader_), "world_reader_read_incremental"); });
}

}  // namespace tamsil::bench
