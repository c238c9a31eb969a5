/*
 * Wraps the operating system calls that tests need behind one set of functions, with a Windows
 * half and a POSIX half chosen by the preprocessor. Each half supplies the same small socket
 * helpers, and the shared code at the end builds the loopback listener and the IPv6 probe on them.
 * Windows has no FIFOs here, so its FIFO functions are stubs that report failure. Sockets must be
 * started before the first one is created, which is why the listener's constructor and the IPv6
 * probe both begin with start_sockets().
 */
#include "support/os_support.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
// windows.h after winsock2.h, which it would otherwise replace by winsock 1.
#include <windows.h>
#else
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <chrono>
#include <cstring>
#include <future>

namespace tamsil_test {

namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;

bool start_sockets() {
  // A function-local static runs its initializer once, even with several threads calling, so
  // Winsock starts once per process and later calls return the first result.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

void close_socket(NativeSocket socket) { closesocket(socket); }

// False covers both a timeout and a failed poll. On a listening socket, readable means that a
// connection is waiting to be accepted.
bool wait_readable(NativeSocket socket, std::chrono::milliseconds patience) {
  WSAPOLLFD entry{};
  entry.fd = socket;
  entry.events = POLLRDNORM;
  return WSAPoll(&entry, 1, static_cast<int>(patience.count())) == 1;
}

constexpr int kNoSignal = 0;

std::wstring wide(const std::string& text) {
  // The first conversion only measures. The length is passed explicitly, so no terminator is
  // counted, and empty or unconvertible text gives size 0 and an empty result.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}
#else
using NativeSocket = int;
constexpr NativeSocket kNoSocket = -1;

bool start_sockets() { return true; }

void close_socket(NativeSocket socket) { ::close(socket); }

bool wait_readable(NativeSocket socket, std::chrono::milliseconds patience) {
  pollfd entry{socket, POLLIN, 0};
  return ::poll(&entry, 1, static_cast<int>(patience.count())) == 1;
}

// Without this flag, sending to a peer that has closed raises SIGPIPE, which by default ends the
// process; with it, send returns an error.
constexpr int kNoSignal = MSG_NOSIGNAL;
#endif

NativeSocket native(uintptr_t socket) { return static_cast<NativeSocket>(socket); }

// Sockets are kept as uintptr_t so that one member type fits both platforms. On POSIX, -1 becomes
// the largest uintptr_t and native() turns it back into -1, so comparing with kNoSocket still
// works.
uintptr_t held(NativeSocket socket) { return static_cast<uintptr_t>(socket); }

}  // namespace

#ifdef _WIN32
bool has_fifos() { return false; }

const char* null_device() { return "NUL"; }

std::string missing_file_text() {
  wchar_t buffer[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                ERROR_FILE_NOT_FOUND, 0, buffer, 512, nullptr);
  // System messages end in a line break, which is cut off so that the text can be found inside a
  // longer message.
  while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r' ||
                        buffer[length - 1] == L' ')) {
    --length;
  }
  // Four bytes per UTF-16 unit is more than UTF-8 ever needs, so the conversion cannot run out of
  // room; resize then cuts to the real size.
  std::string out(static_cast<size_t>(length) * 4, '\0');
  const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), out.data(),
                                       static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(size > 0 ? static_cast<size_t>(size) : 0);
  return out;
}

bool make_fifo(const std::string&) { return false; }

int open_fifo_reader(const std::string&) { return -1; }

void close_fifo_reader(int) {}

void* reserve_address_space(size_t size) {
  return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
}

// MEM_RELEASE requires a size of 0 and frees the whole reservation, so the size argument goes
// unused here.
void release_address_space(void* base, size_t) { VirtualFree(base, 0, MEM_RELEASE); }

void* open_library(const std::string& path) {
  return reinterpret_cast<void*>(LoadLibraryW(wide(path).c_str()));
}

void* library_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void close_library(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::string library_error() { return "Windows error " + std::to_string(GetLastError()); }

unsigned long process_id() { return GetCurrentProcessId(); }
#else
bool has_fifos() { return true; }

const char* null_device() { return "/dev/null"; }

std::string missing_file_text() { return std::strerror(ENOENT); }

bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

int open_fifo_reader(const std::string& path) {
  // O_NONBLOCK lets the read end open at once even when no writer has the FIFO open.
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

void close_fifo_reader(int reader) {
  if (reader >= 0) ::close(reader);
}

void* reserve_address_space(size_t size) {
  void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, not null; mapping it to null gives callers the same check
  // as on Windows.
  return p == MAP_FAILED ? nullptr : p;
}

void release_address_space(void* base, size_t size) { munmap(base, size); }

void* open_library(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

void close_library(void* library) { dlclose(library); }

std::string library_error() {
  // dlerror returns null when nothing has failed since it was last called, and a std::string must
  // not be built from null.
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }
#endif

TcpListener::TcpListener() : listener_(held(kNoSocket)), peer_(held(kNoSocket)) {
  if (!start_sockets()) return;
  const NativeSocket listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == kNoSocket) return;
  // Stored before bind and listen, so the destructor closes the socket even when a later step
  // returns early.
  listener_ = held(listener);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
  if (::listen(listener, 4) != 0) return;
  socklen_t length = sizeof address;
  // The address was bound with port 0, which lets the system choose a free port; getsockname reads
  // back which one.
  if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  port_ = ntohs(address.sin_port);
}

TcpListener::~TcpListener() {
  if (native(peer_) != kNoSocket) close_socket(native(peer_));
  if (native(listener_) != kNoSocket) close_socket(native(listener_));
}

std::string TcpListener::uri() const { return "127.0.0.1:" + std::to_string(port_); }

bool TcpListener::accept_client(std::chrono::milliseconds patience) {
  if (!ok() || !wait_readable(native(listener_), patience)) return false;
  const NativeSocket peer = ::accept(native(listener_), nullptr, nullptr);
  if (peer == kNoSocket) return false;
  peer_ = held(peer);
  return true;
}

// send may take only part of the data, so the loop continues from the first unsent byte. An empty
// vector returns true without touching the socket.
bool TcpListener::send_all(const std::vector<uint8_t>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const auto n = ::send(native(peer_), reinterpret_cast<const char*>(bytes.data() + sent),
                          static_cast<int>(bytes.size() - sent), kNoSignal);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The text is built before the probe's destructor closes the listener, so the port is no longer
// held when the caller receives it.
std::string free_loopback_uri() {
  TcpListener probe;
  return probe.uri();
}

bool ipv6_loopback_available() {
  if (!start_sockets()) return false;
  const NativeSocket socket = ::socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
  if (socket == kNoSocket) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  // Creating an IPv6 socket can succeed on a machine without the ::1 address, so binding to it is
  // the real test.
  const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close_socket(socket);
  return bound;
}

// Tells whether `open` finishes within two seconds; ending by an exception counts too, since the
// future's result is never fetched. If it is still running, it is taken to be blocked opening the
// FIFO for writing, and a reader is opened to release it.
bool returns_at_once(const std::function<void()>& open, const std::string& fifo) {
  std::future<void> done = std::async(std::launch::async, open);
  if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return true;
  // The future of std::async waits for its thread when destroyed, so returning while `open` is
  // blocked would hang. Each round holds a reader for up to 100 ms and retries until the call
  // ends; the answer is still false.
  for (;;) {
    const int reader = open_fifo_reader(fifo);
    const bool ended = done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
    close_fifo_reader(reader);
    if (ended) return false;
  }
}

}  // namespace tamsil_test
