// The files a school brings: a catalogue from its previous system or its
// book supplier and the roster its administration system exports, made by
// the tests as those programs write them (CP932 or UTF-8 with a BOM, CR LF,
// quoted fields with commas and line breaks).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <iconv.h>

namespace schoolfiles {

// The text in Windows' Shift_JIS, as the school's programs write it.
inline QByteArray cp932(const QString& text) {
    const QByteArray in = text.toUtf8();
    iconv_t cd = iconv_open("CP932", "UTF-8");
    QByteArray out(in.size() * 2 + 16, '\0');
    char* src = const_cast<char*>(in.constData());
    size_t left = size_t(in.size());
    char* dst = out.data();
    size_t room = size_t(out.size());
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    if (r == size_t(-1)) qFatal("not in CP932: %s", qPrintable(text));
    out.truncate(int(dst - out.data()));
    return out;
}

inline QByteArray utf8Bom(const QString& text) { return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); }

// A catalogue as a supplier exports it: 図書番号 with leading zeros, a
// title with a comma, a subtitle over two lines, half-width katakana
// readings, a kanji outside JIS X 0208 (髙, 﨑).
inline QString catalogue() {
    return QString::fromUtf8(
        "図書番号,ISBN,書名,副題,著者1,著者2,出版社,出版年,請求記号,分類,受入日,保管場所,価格,ﾌﾘｶﾅ\r\n"
        "0000101,978-4-00-310101-8,\"坊っちゃん\",,夏目漱石,,岩波書店,1929,913ナ,913.6,2024/04/01,開架,\"1,200\",ﾎﾞｯﾁｬﾝ\r\n"
        "0000102,9784101010014,\"銀河鉄道の夜、ほか\",\"童話集\r\n第一巻\",宮沢賢治,,新潮社,1989,913ミ,913,2024-04-02,開架,480,ｷﾞﾝｶﾞﾃﾂﾄﾞｳﾉﾖﾙ\r\n"
        "0000103,,髙﨑の歴史,,髙橋一郎,山﨑花子,郷土出版,2020,213タ,213.3,20240403,郷土資料,2500円,ﾀｶｻｷﾉﾚｷｼ\r\n");
}

// A roster as the school's administration system exports it each April.
inline QString roster() {
    return QString::fromUtf8(
        "固定番号,運用番号,学年,組,番号,氏名,ふりがな\r\n"
        "200001,10101,1,1,1,髙橋　一郎,ﾀｶﾊｼ ｲﾁﾛｳ\r\n"
        "200002,10102,1,1,2,山﨑　花子,ﾔﾏｻｷ ﾊﾅｺ\r\n"
        "200003,10201,1,2,1,\"佐藤, 次郎\",ｻﾄｳ ｼﾞﾛｳ\r\n"
        "200004,60101,6,1,1,鈴木　三郎,ｽｽﾞｷ ｻﾌﾞﾛｳ\r\n");
}

// The next year's roster: promoted with new classes and numbers, a new
// pupil, the sixth-year pupil gone.
inline QString nextRoster() {
    return QString::fromUtf8(
        "固定番号\t運用番号\t学年\t組\t番号\t氏名\tふりがな\r\n"
        "200001\t20201\t2\t2\t1\t髙橋　一郎\tﾀｶﾊｼ ｲﾁﾛｳ\r\n"
        "200002\t20101\t2\t1\t1\t山﨑　花子\tﾔﾏｻｷ ﾊﾅｺ\r\n"
        "200003\t20102\t2\t1\t2\t佐藤, 次郎\tｻﾄｳ ｼﾞﾛｳ\r\n"
        "200005\t10101\t1\t1\t1\t新井　四郎\tｱﾗｲ ｼﾛｳ\r\n");
}

}  // namespace schoolfiles
