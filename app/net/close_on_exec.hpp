// Sockets this program opens stay its own. A process it starts gets a copy of every descriptor
// not marked close-on-exec, and the desktop shell's web engine starts its helper processes so:
// a helper holding a copy of a server's socket keeps its port bound after the server stopped, or
// after the program quit, until the helper itself ends (a second program then fails to bind).
//
//   open_close_on_exec(socket, udp::v4(), ec);      // in place of socket.open(udp::v4(), ec)
//   mark_close_on_exec(accepted.native_handle());   // a socket the library opened itself
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <boost/system/error_code.hpp>

namespace wrenfold::net {

inline void mark_close_on_exec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0) (void)::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// Opens `socket` (an Asio socket or acceptor) for `protocol`, marked close-on-exec from the
// start, so that no process started meanwhile by another thread gets a copy either.
template <class Socket, class Protocol>
void open_close_on_exec(Socket& socket, const Protocol& protocol, boost::system::error_code& ec) {
  const int fd = ::socket(protocol.family(), protocol.type() | SOCK_CLOEXEC, protocol.protocol());
  if (fd < 0) {
    ec.assign(errno, boost::system::system_category());
    return;
  }
  socket.assign(protocol, fd, ec);
  if (ec) ::close(fd);
}

}  // namespace wrenfold::net
