// The signature of an update program: Ed25519 (libsodium) over the whole
// file, published beside it as <program>.sig. The desk holds only the
// public key, built in (the build setting KIVO_UPDATE_PUBLIC_KEY).
#pragma once

#include <QByteArray>
#include <QString>

namespace updatesig {

// The public key built into this desk (32 raw bytes), or empty when the
// build set none.
QByteArray builtInPublicKey();

// A published signature as 64 raw bytes: raw, hex (128 digits) or base64.
// Empty when the text holds none.
QByteArray parse(const QByteArray& published);

// Why a file is refused (a Japanese text for the log), or empty when its
// signature verifies against the key.
QString refusal(const QString& file, const QByteArray& signature, const QByteArray& publicKey);

}  // namespace updatesig
