#include "app/Download.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <functional>

namespace download {
namespace {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Runs one GET and hands every piece of the body to sink (which may refuse
// it, ending the transfer). True when the server answered 2xx, the body
// arrived whole (as long as announced) and sink took all of it.
bool fetch(const QUrl& url, int timeoutMs, const std::function<bool(const QByteArray&)>& sink) {
    if (!isWebAddress(url)) return false;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setTransferTimeout(timeoutMs);
    // The body as the server stores it: no transparent decompression, so
    // that the announced length is the length received.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QNetworkReply* reply = manager.get(request);
    bool sinkOk = true;
    qint64 received = 0;
    auto drain = [&] {
        if (!reply->isOpen()) return;
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty() || !sinkOk) return;
        received += piece.size();
        if (!sink(piece)) {
            sinkOk = false;
            reply->abort();
        }
    };
    QObject::connect(reply, &QIODevice::readyRead, reply, drain);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    drain();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool ok = sinkOk && reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
                    status != 206 && (!announced.isValid() || announced.toLongLong() == received);
    reply->deleteLater();
    return ok;
}

}  // namespace

bool toFile(const QUrl& url, const QString& file, const Options& options) {
    try {
        if (!isWebAddress(url)) return false;
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly)) return false;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const bool ok = fetch(url, options.timeoutMs, [&](const QByteArray& piece) {
            hash.addData(piece);
            return out.write(piece) == piece.size();
        });
        if (!ok || (!options.expectedSha256.isEmpty() && hash.result() != options.expectedSha256)) {
            out.cancelWriting();  // the temporary file goes, the target stays
            return false;
        }
        return out.commit();
    } catch (...) {
        return false;
    }
}

std::optional<QByteArray> toBytes(const QUrl& url, qint64 maxBytes, int timeoutMs) {
    try {
        QByteArray body;
        const bool ok = fetch(url, timeoutMs, [&](const QByteArray& piece) {
            if (body.size() + piece.size() > maxBytes) return false;
            body += piece;
            return true;
        });
        if (!ok) return std::nullopt;
        return body;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace download

bool DownloadToFile(const QString& url, const QString& file) {
    return download::toFile(QUrl(url), file);
}
