/*
 * Brings the built-in key and a published signature to raw bytes, an empty array meaning unusable,
 * and checks a saved file against them. VersionUpdate::run parses the signature before it fetches
 * the program and calls refusal() on the fetched file.
 */
#include "app/UpdateSignature.h"

#include <sodium.h>

#include <QFile>

#ifndef KIVO_UPDATE_PUBLIC_KEY
#define KIVO_UPDATE_PUBLIC_KEY ""
#endif

namespace updatesig {

QByteArray builtInPublicKey() {
    const QByteArray key = QByteArray::fromHex(QByteArray(KIVO_UPDATE_PUBLIC_KEY));
    return key.size() == crypto_sign_PUBLICKEYBYTES ? key : QByteArray();
}

QByteArray parse(const QByteArray& published) {
    // The raw form is taken by length before any trimming, since signature bytes may happen to
    // equal white space.
    if (published.size() == crypto_sign_BYTES) return published;
    const QByteArray text = published.trimmed().split(' ').value(0).split('\n').value(0).trimmed();
    const QByteArray hex = QByteArray::fromHex(text);
    // fromHex skips characters that are not hex digits, so the text's own length must also be 128.
    if (text.size() == 2 * crypto_sign_BYTES && hex.size() == crypto_sign_BYTES) return hex;
    const auto b64 = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (b64 && b64.decoded.size() == crypto_sign_BYTES) return b64.decoded;
    return QByteArray();
}

QString refusal(const QString& file, const QByteArray& signature, const QByteArray& publicKey) {
    if (sodium_init() < 0) return QStringLiteral("署名を確かめる仕組みを初期化できません");
    // Both sizes are checked beforehand because libsodium gets bare pointers and would read past a
    // shorter array.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("公開鍵が組み込まれていないため、更新プログラムを起動しません");
    if (signature.size() != crypto_sign_BYTES) return QStringLiteral("署名（.sig）がないか、読めません");
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("更新プログラム %1 を読めません").arg(file);
    const QByteArray body = f.readAll();
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                    reinterpret_cast<const unsigned char*>(body.constData()),
                                    static_cast<unsigned long long>(body.size()),
                                    reinterpret_cast<const unsigned char*>(publicKey.constData())) != 0)
        return QStringLiteral("署名が一致しません（改変された更新プログラム、または別の鍵の署名）");
    return QString();
}

}  // namespace updatesig
