// A small HTTP server on this machine for the download tests: each path
// answers as the test says (a file, a 404, a redirect, a body cut short
// of its announced length, or no answer at all); every other path is 404.
// It runs on the test's own thread and is served by whatever event loop
// is running, including the one a download waits in.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServer : public QTcpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        qint64 announced = -1;  // Content-Length; -1: the body's length
        QByteArray location;    // a redirect target
        bool silent = false;    // accept the request and never answer
    };
    QHash<QString, Response> routes;
    QStringList requested;  // paths asked for, in order

    LocalHttpServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

    static Response file(const QByteArray& body) { return Response{200, body, -1, {}, false}; }
    static Response cut(const QByteArray& body, qint64 announced) { return Response{200, body, announced, {}, false}; }
    static Response redirect(const QByteArray& to) { return Response{302, {}, -1, to, false}; }
    static Response silence() { return Response{200, {}, -1, {}, true}; }

private:
    void accept() {
        while (QTcpSocket* s = nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        }
    }

    void serve(QTcpSocket* s) {
        QByteArray& buffer = pending_[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffer.clear();
        const QString path = QString::fromLatin1(line.value(1));
        requested << path;
        const auto it = routes.constFind(path);
        const Response r = it != routes.constEnd() ? *it : Response{404, "not found", -1, {}, false};
        if (r.silent) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Other") + "\r\n";
        head += "Content-Length: " + QByteArray::number(r.announced >= 0 ? r.announced : r.body.size()) + "\r\n";
        if (!r.location.isEmpty()) head += "Location: " + r.location + "\r\n";
        head += "Connection: close\r\n\r\n";
        s->write(head + r.body);
        s->disconnectFromHost();
    }
    QHash<QTcpSocket*, QByteArray> pending_;
};
