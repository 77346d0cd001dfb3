/*
 * Tunes a loopback httplib server: no delay on small writes before binding, and afterwards a wider
 * backlog. To widen the backlog, it finds the listening socket among this process's descriptors.
 */
#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>

#include <cstdlib>

#include <httplib.h>

namespace vorn::test {

void prepare_loopback_server(httplib::Server& server) { server.set_tcp_nodelay(true); }

int socket_port(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return -1;
}

void widen_listen_backlog(int server_port) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        // Entry names are descriptor numbers. "." and ".." give 0, and they are skipped along with
        // the standard streams.
        int fd = std::atoi(entry->d_name);
        if (fd <= 2) continue;
        sockaddr_storage local{};
        socklen_t local_len = sizeof local;
        int accepting = 0;
        socklen_t flag_len = sizeof accepting;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0) continue;
        if (socket_port(local) != server_port) continue;
        // Connections this server accepted share its local port, so SO_ACCEPTCONN picks out the
        // listening socket.
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &flag_len) == 0 && accepting != 0) {
            ::listen(fd, SOMAXCONN);
            break;
        }
    }
    closedir(dir);
}

}  // namespace vorn::test
