// Portable operating-system helpers for tests: THE place for what a test
// needs from the OS directly.
//
// Tests are built for Linux and for Windows (run under Wine), so no test
// includes a system header of either (<unistd.h>, <sys/...>, <arpa/inet.h>,
// <dlfcn.h>, <windows.h>, <winsock2.h>, ...) or calls mkfifo, mmap, dlopen or
// BSD sockets itself. Each helper below has a POSIX and a Windows form in
// os_support.cpp; add new ones here the same way. The helpers use only the
// OS, never the library, so that tests of the C interface (which link the
// shared library alone) can use them too.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tamsil_test {

// --- FIFOs -----------------------------------------------------------------

// Whether this OS has FIFOs in its file system (POSIX: yes; Windows: no).
bool has_fifos();
// The reason a test that needs a FIFO gives when it skips.
inline constexpr const char* kNoFifos =
    "this OS has no FIFOs: a Windows named pipe is not a file in a folder";
// Makes a FIFO at `path` (mode 0600); false if that failed or has_fifos()
// is false.
bool make_fifo(const std::string& path);
// Opens the reading end of the FIFO at `path` without waiting for a writer
// (so that a writer's open finds a reader, or one blocked in open goes on);
// -1 on failure or without FIFOs. close_fifo_reader closes it.
int open_fifo_reader(const std::string& path);
void close_fifo_reader(int reader);
// Runs `open` (which opens the FIFO at `fifo` for writing) in a thread of
// its own and returns whether it returned within two seconds. When it did
// not, the FIFO's reading end is opened for a moment so that the blocked
// open goes on, and the thread is joined: the test fails but ends.
bool returns_at_once(const std::function<void()>& open, const std::string& fifo);

// The path of the device that reads as empty and takes every write:
// "/dev/null" on POSIX systems, "NUL" on Windows.
const char* null_device();

// The OS's own description of a missing file (strerror(ENOENT) on POSIX
// systems, the system message of ERROR_FILE_NOT_FOUND on Windows), as the
// library reports it.
std::string missing_file_text();

// --- Address space ---------------------------------------------------------

// Reserves `size` bytes of address space without access (any read of it
// crashes) and without memory behind it; null on failure.
void* reserve_address_space(size_t size);
void release_address_space(void* base, size_t size);

// --- Shared libraries ------------------------------------------------------

// Loads the shared library at `path` (a .so or .dll); null on failure, with
// the OS's reason in library_error().
void* open_library(const std::string& path);
// The address of the exported function `name`, or null.
void* library_symbol(void* library, const char* name);
void close_library(void* library);
std::string library_error();

// --- Processes -------------------------------------------------------------

unsigned long process_id();

// --- TCP on loopback -------------------------------------------------------

// A listening TCP socket on 127.0.0.1 with a port of the OS's choosing, and
// the one client it accepts. Sends never raise a signal.
class TcpListener {
 public:
  TcpListener();
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  bool ok() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  // "127.0.0.1:" + the port.
  std::string uri() const;

  // Accepts the one client, waiting at most `patience`.
  bool accept_client(std::chrono::milliseconds patience = std::chrono::milliseconds(2000));
  // Sends all of `bytes` to the accepted client.
  bool send_all(const std::vector<uint8_t>& bytes);

 private:
  uintptr_t listener_;
  uintptr_t peer_;
  uint16_t port_ = 0;
};

// "127.0.0.1:" + a port that was free a moment ago: the OS picked it for a
// listener that is closed again before the port is handed out.
std::string free_loopback_uri();

// Whether a socket can bind to [::1] on this machine.
bool ipv6_loopback_available();

}  // namespace tamsil_test
