// A TCP proxy in front of a test cluster's local socket, for faults a
// real network makes: the connection dropped right after a COMMIT was
// passed to the server (its answer never reaches the desk) or right
// before (the server never sees it), and a proxy that strips TLS (answers
// the desk's request for TLS with "no" and passes the rest in clear).
#pragma once

#include <QString>
#include <atomic>
#include <thread>

namespace testpg {

class Proxy {
public:
    enum Mode { Pass, DropAfterCommit, DropBeforeCommit, StripTls };
    // Listens on 127.0.0.1 (a free port) and connects each desk to the
    // socket file `socketPath` (TCP to 127.0.0.1:`tcpPort` when set).
    explicit Proxy(const QString& socketPath, int tcpPort = 0);
    ~Proxy();
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;
    int port() const { return port_; }
    // The next COMMIT seen is dropped as the mode says; back to Pass
    // afterwards.
    void arm(Mode mode) { mode_ = mode; }
    void setMode(Mode mode) { mode_ = mode; }
    int drops() const { return drops_; }

private:
    void run();
    QString socketPath_;
    int tcpPort_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<int> mode_{Pass};
    std::atomic<int> drops_{0};
    std::thread thread_;
};

}  // namespace testpg
