// A server at a distance on this machine: a TCP port on 127.0.0.1 that
// passes every connection on to the PostgreSQL server's local socket and
// holds each packet the given time in each direction, as a district's
// network between a school's desk and its server does.
#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace bench {

class Relay {
public:
    // socketFolder: the folder of the server's socket (.s.PGSQL.<port>).
    Relay(const QString& socketFolder, int serverPort, int delayMs);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return port_; }  // 0 when it could not listen

private:
    void accept();
    void pass(int client);

    std::string socketPath_;
    int delayMs_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

}  // namespace bench
