// A plain HTTP/1.1 POST over a socket, enough for aria2's JSON-RPC: one
// request with Connection: close, the whole answer read to its end. The
// socket calls are the same on POSIX and Winsock but for a few names.

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <chrono>
#include <cstdlib>

#include "cli/downloader.h"

namespace tarvik::cli {
namespace {

// No answer within this long is a failure: aria2 answers at once.
constexpr int kTimeoutMs = 15000;
// Nor is a connection not made within this long: an endpoint on another
// machine that drops the packets would otherwise keep the handler for
// minutes.
constexpr int kConnectTimeoutMs = 5000;

#if defined(_WIN32)
using Socket = SOCKET;
using SendSize = int;
using AddressSize = int;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) {
  closesocket(s);
}
int PollSocket(Socket s, short events, int timeout) {
  WSAPOLLFD fd = {s, events, 0};
  return WSAPoll(&fd, 1, timeout);
}
std::string LastError() {
  return "socket error " + std::to_string(WSAGetLastError());
}
// Connects, waiting at most `timeout` ms; the reason is LastError's.
bool ConnectWithin(Socket s, const sockaddr* address, int size, int timeout) {
  u_long on = 1;
  ioctlsocket(s, static_cast<long>(FIONBIO), &on);
  int result = connect(s, address, size);
  if (result != 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
    // select, since WSAPoll does not report a refused connection.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval limit = {timeout / 1000, timeout % 1000 * 1000};
    if (select(0, nullptr, &writable, &failed, &limit) <= 0) {
      WSASetLastError(WSAETIMEDOUT);
      return false;
    }
    int error = 0;
    int length = sizeof error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
    WSASetLastError(error);
    result = error == 0 ? 0 : -1;
  }
  u_long off = 0;
  ioctlsocket(s, static_cast<long>(FIONBIO), &off);
  return result == 0;
}
struct SocketLibrary {
  SocketLibrary() {
    WSADATA data;
    ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~SocketLibrary() {
    if (ok) WSACleanup();
  }
  bool ok = false;
};
#else
using Socket = int;
using SendSize = size_t;
using AddressSize = socklen_t;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) {
  close(s);
}
int PollSocket(Socket s, short events, int timeout) {
  pollfd fd = {s, events, 0};
  int ready;
  while ((ready = poll(&fd, 1, timeout)) < 0 && errno == EINTR) {
  }
  return ready;
}
std::string LastError() {
  return std::strerror(errno);
}
// Connects, waiting at most `timeout` ms; the reason is LastError's.
bool ConnectWithin(Socket s, const sockaddr* address, socklen_t size, int timeout) {
  const int flags = fcntl(s, F_GETFL);
  fcntl(s, F_SETFL, flags | O_NONBLOCK);
  int result = connect(s, address, size);
  if (result != 0 && errno == EINPROGRESS) {
    if (PollSocket(s, POLLOUT, timeout) <= 0) {
      errno = ETIMEDOUT;
      return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
    errno = error;
    result = error == 0 ? 0 : -1;
  }
  fcntl(s, F_SETFL, flags);
  return result == 0;
}
struct SocketLibrary {
  bool ok = true;
};
#endif

class Connection {
 public:
  ~Connection() {
    if (socket_ != kNoSocket) CloseSocket(socket_);
  }

  // Connects to the first address of `host` that answers.
  bool Open(const std::string& host, const std::string& port, std::string& reason) {
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int code = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); code != 0) {
      reason = "cannot find " + host + ": " + gai_strerror(code);
      return false;
    }
    reason = "cannot connect";
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
      socket_ = socket(address->ai_family, address->ai_socktype, address->ai_protocol);
      if (socket_ == kNoSocket) continue;
      if (ConnectWithin(socket_, address->ai_addr, static_cast<AddressSize>(address->ai_addrlen),
                        kConnectTimeoutMs))
        break;
      reason = "cannot connect: " + LastError();
      CloseSocket(socket_);
      socket_ = kNoSocket;
    }
    freeaddrinfo(found);
    return socket_ != kNoSocket;
  }

  bool Send(std::string_view bytes, std::string& reason) {
    while (!bytes.empty()) {
      // Winsock takes an int count; a JSON call is far smaller.
      const auto sent = send(socket_, bytes.data(), static_cast<SendSize>(bytes.size()), 0);
      if (sent <= 0) {
        reason = "cannot send: " + LastError();
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  // Reads until the other end closes, for at most kTimeoutMs in all.
  bool ReadAll(std::string& bytes, std::string& reason) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    char buffer[4096];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || PollSocket(socket_, POLLIN, static_cast<int>(left.count())) <= 0) {
        reason = "no answer";
        return false;
      }
      const auto got = recv(socket_, buffer, sizeof buffer, 0);
      if (got < 0) {
        reason = "cannot read the answer: " + LastError();
        return false;
      }
      if (got == 0) return true;
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }

 private:
  Socket socket_ = kNoSocket;
};

}  // namespace

bool HttpPost(const std::string& host, const std::string& port, const std::string& path,
              std::string_view body, int& status, std::string& answer, std::string& reason) {
  const SocketLibrary library;
  if (!library.ok) {
    reason = "no sockets";
    return false;
  }
  Connection connection;
  if (!connection.Open(host, port, reason)) return false;
  const bool ipv6 = host.find(':') != host.npos;
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + (ipv6 ? "[" + host + "]" : host) +
                        ":" + port +
                        "\r\nContent-Type: application/json\r\nConnection: close\r\n"
                        "Content-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n";
  request.append(body);
  std::string bytes;
  if (!connection.Send(request, reason) || !connection.ReadAll(bytes, reason)) return false;
  // "HTTP/1.1 200 OK\r\n...\r\n\r\nBODY"
  const size_t head_end = bytes.find("\r\n\r\n");
  if (bytes.compare(0, 5, "HTTP/") != 0 || head_end == bytes.npos) {
    reason = "the answer is not HTTP";
    return false;
  }
  const size_t code = bytes.find(' ');
  status = code < head_end ? std::atoi(bytes.c_str() + code + 1) : 0;
  answer = bytes.substr(head_end + 4);
  return true;
}

}  // namespace tarvik::cli
