// Texts as the desk's columns hold them.
#pragma once

#include <QString>

// The first `length` characters (UTF-16 code units, as the columns count
// them) of a text, one fewer when the cut would split a surrogate pair: a
// character outside the BMP (an emoji, 𠮷) is kept whole or left out,
// never stored as half a character.
inline QString CutText(const QString& text, int length) {
    QString t = text.left(qMax(0, length));
    if (!t.isEmpty() && t.back().isHighSurrogate()) t.chop(1);
    return t;
}
