/*
 * Makes a nearby PostgreSQL server look distant: a loopback TCP listener on a port the kernel
 * picks joins each connection to the server's Unix socket and holds everything that passes for a
 * fixed time. The constructor binds and starts one accepting thread, which starts one more thread
 * per connection. Each of those polls both sockets and keeps a queue for each direction. The
 * atomic stop_ flag ends all the loops, and the destructor joins the threads before it closes the
 * listener.
 */
#include "Relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <string>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// What one side sent, held until it is due on the other side.
struct Held {
    Clock::time_point due;
    std::string bytes;
};

}  // namespace

Relay::Relay(const QString& socketFolder, int serverPort, int delayMs)
    : socketPath_((socketFolder + QStringLiteral("/.s.PGSQL.%1").arg(serverPort)).toStdString()), delayMs_(delayMs) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) return;
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port; getsockname below reads back which one it gave.
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(listener_);
        // port_ is still 0 here, which tells the caller of the failure, and the destructor then
        // finds no thread to join and nothing to close.
        listener_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept(); });
}

Relay::~Relay() {
    stop_ = true;
    // The acceptor ends first because it is the thread that appends to connections_; after that
    // the vector can be walked without a lock.
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : connections_) t.join();
    if (listener_ >= 0) ::close(listener_);
}

void Relay::accept() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms limit bounds how long a set stop_ goes unseen while nobody connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        // Otherwise TCP may hold back small packets itself and add to the delay meant here.
        const int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        connections_.emplace_back([this, client] { pass(client); });
    }
}

// Both directions of one connection: what arrives is read at once and
// written out when its delay is over, in order.
void Relay::pass(int client) {
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un u{};
    u.sun_family = AF_UNIX;
    std::strncpy(u.sun_path, socketPath_.c_str(), sizeof u.sun_path - 1);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&u), sizeof u) != 0) {
        if (server >= 0) ::close(server);
        ::close(client);
        return;
    }
    const int fds[2] = {client, server};
    std::deque<Held> toward[2];  // toward[i]: held for fds[i]
    bool open[2] = {true, true};
    const auto delay = std::chrono::milliseconds(delayMs_);
    while (!stop_ && (open[0] || open[1] || !toward[0].empty() || !toward[1].empty())) {
        // Write out what is due.
        const Clock::time_point now = Clock::now();
        for (int i = 0; i < 2; ++i)
            while (!toward[i].empty() && toward[i].front().due <= now) {
                const std::string& b = toward[i].front().bytes;
                size_t done = 0;
                while (done < b.size()) {
                    const ssize_t n = ::write(fds[i], b.data() + done, b.size() - done);
                    if (n <= 0) break;
                    done += size_t(n);
                }
                toward[i].pop_front();
            }
        if (!open[0] && !open[1] && toward[0].empty() && toward[1].empty()) break;
        // Wait for input or for the next packet due.
        int wait = 50;
        for (int i = 0; i < 2; ++i)
            if (!toward[i].empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(toward[i].front().due - Clock::now());
                // With the next packet due in 7 ms the poll waits 7, not 50; an overdue one gives
                // 0.
                wait = std::min(wait, std::max(0, int(left.count())));
            }
        pollfd p[2] = {{client, short(open[0] ? POLLIN : 0), 0}, {server, short(open[1] ? POLLIN : 0), 0}};
        if (::poll(p, 2, wait) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            const ssize_t n = ::read(fds[i], buf, sizeof buf);
            if (n <= 0) {
                open[i] = false;
                continue;
            }
            // The delay counts from arrival and is the same for all, so the queue stays sorted by
            // due time and checking its front is enough. At 10 ms, packets read at 0 and 3 ms
            // leave at 10 and 13.
            toward[1 - i].push_back({Clock::now() + delay, std::string(buf, size_t(n))});
        }
        // One side gone: the other goes once what it was sent is out.
        if ((!open[0] && toward[1].empty()) || (!open[1] && toward[0].empty())) {
            if (toward[0].empty() && toward[1].empty()) break;
        }
    }
    ::close(server);
    ::close(client);
}

}  // namespace bench
