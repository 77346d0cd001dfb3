#pragma once
// Settings that keep a loopback httplib server from being the slow side of a test or a benchmark.
#include <sys/socket.h>

namespace httplib {
class Server;
}

namespace vorn::test {

// Before binding: answers leave at once. The server writes an answer's head and body separately, and
// without TCP_NODELAY Nagle's algorithm holds the body until the client's delayed acknowledgement of the
// head, some 40 ms per small answer.
void prepare_loopback_server(httplib::Server& server);

// After binding: httplib listens with a backlog of 5, so connections opened together (16 downloads at
// once) overflow it and wait a second for their SYN to be sent again. On Linux, listening again on the
// bound socket only changes the backlog.
void widen_listen_backlog(int server_port);

// The port of a socket address (IPv4 or IPv6), or -1.
int socket_port(const sockaddr_storage& addr);

}  // namespace vorn::test
