// The ISBN key of a copy: a stored ISBN of exactly 13 characters is cut
// to the key length (12 or 13); any other value is used unchanged.
#pragma once

#include <QString>

inline QString isbnKey(const QString& isbn, int keyLength) {
    if (isbn.size() == 13) return isbn.left(keyLength == 13 ? 13 : 12);
    return isbn;
}
