// Fetching a file from a web server (http or https) for the version
// update. The transfer runs on the user-interface thread in a local event
// loop that takes no user input, so the desk waits as for any other
// operation; no answer for the timeout fails the transfer.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QUrl;

// Downloads the resource at url into file (replacing it). The data goes
// into a temporary file beside the target, which replaces the target only
// when the whole resource has arrived, so a failed download never leaves a
// broken or half-written file. True only when the whole file was stored.
// Redirects are followed (never from https to http). No message, never
// raises.
bool DownloadToFile(const QString& url, const QString& file);

namespace download {

constexpr int kTimeoutMs = 30000;  // no data for this long fails the transfer

struct Options {
    int timeoutMs = kTimeoutMs;
    // When set (32 raw bytes), the file is stored only when its SHA-256 is
    // this one; otherwise the target stays as it was.
    QByteArray expectedSha256;
};

bool toFile(const QUrl& url, const QString& file, const Options& options = {});

// A small resource (such as a published checksum) into memory; nothing
// when the transfer fails or the resource is longer than maxBytes.
std::optional<QByteArray> toBytes(const QUrl& url, qint64 maxBytes, int timeoutMs = kTimeoutMs);

}  // namespace download
