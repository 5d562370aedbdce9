/*
 * Stands between the desks and the PostgreSQL server on a loopback port and, as mode_ asks, cuts a
 * connection at a COMMIT or answers a TLS request with a refusal. One thread does the relaying in
 * run(): it polls the wake pipe, the listener and the open sockets of the pairs. Server bytes go
 * to the desk as they come, while desk bytes are first cut into whole protocol messages, so that a
 * COMMIT can be recognised. The constructor opens the listener and the pipe before it starts the
 * thread, and the destructor joins the thread before it closes them.
 */
#include "support/PgProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QVector>
#include <cstring>
#include <memory>

namespace testpg {

namespace {

// Both codes stand in the four bytes after the length, where a real start-up message has its
// protocol version.
constexpr quint32 SslRequest = 80877103;
constexpr quint32 GssRequest = 80877104;

// Network byte order: 00 00 00 0B gives 11. The quint8 casts keep a byte of 0x80 or more from
// being sign-extended where char is signed.
quint32 be32(const char* p) {
    return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8) | quint32(quint8(p[3]));
}

// send() may take only part of the data, so it is repeated for the rest. MSG_NOSIGNAL turns a
// closed peer into a false result instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, const char* data, qsizetype n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (w <= 0) return false;
        data += w;
        n -= w;
    }
    return true;
}

// One desk's connection: the desk's side, the server's side and what the
// desk sent that is not yet a whole message.
struct Pair {
    // -1 means closed. A Pair has no destructor that closes its sockets, so whoever drops one must
    // call closeFd first.
    int desk = -1;
    int server = -1;
    bool startup = true;      // the next message is untyped (start-up, TLS request)
    bool draining = false;    // the desk is gone; the server's answers are read and dropped
    bool commitPassed = false;  // a pipelined COMMIT went to the server: dropped after its Sync
    QByteArray pending;
};

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

Proxy::Proxy(const QString& socketPath, int tcpPort) : socketPath_(socketPath), tcpPort_(tcpPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    a.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 16);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    // Started last, because run() uses the listener and the pipe at once.
    thread_ = std::thread([this] { run(); });
}

Proxy::~Proxy() {
    const char c = 'x';
    // The poll in run() has no timeout, so this byte is what wakes it to end.
    if (::write(wake_[1], &c, 1) < 0) {
    }
    thread_.join();
    closeFd(listener_);
    closeFd(wake_[0]);
    closeFd(wake_[1]);
}

void Proxy::run() {
    std::vector<std::unique_ptr<Pair>> pairs;
    auto connectServer = [this]() -> int {
        if (tcpPort_ > 0) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(quint16(tcpPort_));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(fd);
                return -1;
            }
            return fd;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = socketPath_.toLocal8Bit();
        // The structure is zeroed and its last byte left alone, so the path stays terminated even
        // when it is cut.
        std::strncpy(a.sun_path, path.constData(), sizeof a.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    for (;;) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (auto& p : pairs) {
            if (p->desk >= 0) fds.push_back({p->desk, POLLIN, 0});
            if (p->server >= 0) fds.push_back({p->server, POLLIN, 0});
        }
        // After a failed poll, such as one interrupted by a signal, revents says nothing, so the
        // list is built again.
        if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int desk = ::accept(listener_, nullptr, nullptr);
            if (desk >= 0) {
                auto p = std::make_unique<Pair>();
                p->desk = desk;
                p->server = connectServer();
                if (p->server < 0) closeFd(p->desk);
                else pairs.push_back(std::move(p));
            }
        }
        char buf[65536];
        for (auto& p : pairs) {
            // A pair accepted in this round is not in fds yet and waits for the next one. The test
            // for fd >= 0 covers a side closed earlier in the same round.
            auto ready = [&](int fd) {
                for (const pollfd& f : fds)
                    if (f.fd == fd && fd >= 0) return (f.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
                return false;
            };
            if (ready(p->server)) {
                const ssize_t n = ::recv(p->server, buf, sizeof buf, 0);
                if (n <= 0) {
                    closeFd(p->server);
                    closeFd(p->desk);
                } else if (!p->draining && p->desk >= 0) {
                    if (!sendAll(p->desk, buf, n)) closeFd(p->desk);
                }
            }
            if (ready(p->desk)) {
                const ssize_t n = ::recv(p->desk, buf, sizeof buf, 0);
                if (n <= 0) {
                    closeFd(p->desk);
                    closeFd(p->server);
                    continue;
                }
                // TCP keeps no message borders: one read may hold half a message or several, and
                // the unfinished rest stays in pending.
                p->pending.append(buf, int(n));
                // Whole messages only: each is looked at, then passed on.
                for (;;) {
                    const int head = p->startup ? 4 : 5;
                    if (p->pending.size() < head) break;
                    // The length follows the type byte, if there is one, and counts itself but not
                    // that byte. A simple COMMIT has length 4 + 7 = 11, so 12 bytes are taken.
                    const quint32 len = be32(p->pending.constData() + head - 4);
                    const qsizetype whole = qsizetype(len) + (p->startup ? 0 : 1);
                    if (p->pending.size() < whole) break;
                    const QByteArray message = p->pending.left(whole);
                    p->pending.remove(0, whole);
                    if (p->startup) {
                        const quint32 code = whole >= 8 ? be32(message.constData() + 4) : 0;
                        if (code == SslRequest && mode_ == StripTls) {
                            // "No TLS here": the desk must refuse to go on in clear.
                            sendAll(p->desk, "N", 1);
                            continue;
                        }
                        // After a TLS or GSS request the desk still has its start-up message to
                        // send, so the untyped form stays in force until another code comes.
                        if (code != SslRequest && code != GssRequest) p->startup = false;
                        sendAll(p->server, message.constData(), message.size());
                        continue;
                    }
                    // A COMMIT sent alone (a simple query) or in a pipeline
                    // (its Parse message: the text, then no parameter types).
                    const bool simpleCommit = message.at(0) == 'Q' && message.endsWith(QByteArray("COMMIT") + '\0');
                    // The ending is compared exactly: the text's own zero byte, then a two-byte
                    // count of zero parameter types.
                    const bool parsedCommit =
                        message.at(0) == 'P' && message.endsWith(QByteArray("COMMIT") + '\0' + '\0' + '\0');
                    const bool commit = simpleCommit || p->commitPassed;
                    // Read once, so that the tests below agree on one mode for this message.
                    const int mode = mode_;
                    if (parsedCommit && mode == DropAfterCommit) {
                        // The server runs the COMMIT at its Execute; the
                        // answers go nowhere once the pipeline's Sync is passed.
                        p->commitPassed = true;
                        sendAll(p->server, message.constData(), message.size());
                        continue;
                    }
                    // Bind, Execute and the like pass until the Sync ('S'), which then counts as
                    // the commit and sets off the drop.
                    if (p->commitPassed && message.at(0) != 'S') {
                        sendAll(p->server, message.constData(), message.size());
                        continue;
                    }
                    if ((commit || parsedCommit) && (mode == DropAfterCommit || mode == DropBeforeCommit)) {
                        p->commitPassed = false;
                        // One drop for each request: the desk's next connection passes
                        // undisturbed.
                        mode_ = Pass;
                        ++drops_;
                        if (mode == DropAfterCommit) {
                            sendAll(p->server, message.constData(), message.size());
                            // The server reads the COMMIT to its end and then
                            // finds the desk gone; its answer goes nowhere.
                            ::shutdown(p->server, SHUT_WR);
                            p->draining = true;
                        } else {
                            // The COMMIT was not passed on, so the server sees the connection end
                            // inside the transaction and rolls it back.
                            closeFd(p->server);
                        }
                        closeFd(p->desk);
                        p->pending.clear();
                        break;
                    }
                    if (!sendAll(p->server, message.constData(), message.size())) {
                        closeFd(p->server);
                        closeFd(p->desk);
                        break;
                    }
                }
            }
        }
        // A draining pair has lost its desk but stays until the server closes its side too.
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                   [](const std::unique_ptr<Pair>& p) { return p->desk < 0 && p->server < 0; }),
                    pairs.end());
    }
    for (auto& p : pairs) {
        closeFd(p->desk);
        closeFd(p->server);
    }
}

}  // namespace testpg
