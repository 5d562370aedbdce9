/*
 * Turns the bytes of a CSV or tab-separated file into checked rows for the book or user tables.
 * decode makes text of the bytes, parseCsv cuts it into records that remember their line,
 * matchHeader maps field keys to column positions, and check reads each record through that map
 * into accepted rows and problems. problemsCsv joins those problems to the original records again
 * by line number. The two static field lists steer both matching and checking: their aliases
 * decide which column is found, and their type, width and target decide how a cell is tested and
 * where its value goes.
 */
#include "core/Import.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace core::import {

// ---- Encoding -------------------------------------------------------------

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

// The decoded text is thrown away; only the decoder's error state is wanted.
bool validUtf8(const QByteArray& bytes) {
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = d.decode(bytes);
    Q_UNUSED(s);
    return !d.hasError();
}

// Qt 6.4 without ICU has no Shift_JIS decoder; glibc's iconv has Windows'
// own table (CP932: NEC and IBM extensions such as 髙 and 﨑, ～ as the
// full-width tilde), which is what a school's Windows programs write.
QString fromCp932(const QByteArray& bytes, bool* ok) {
    // Stays true only when every byte converted. A failure to open the converter also reports
    // false, and the bytes then come back as Latin-1, so the caller still has something to show.
    bool clean = true;
    QString out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok) *ok = false;
        return QString::fromLatin1(bytes);
    }
    QByteArray utf8;
    // Only an estimate: a two-byte kanji becomes three bytes, but a half-width katakana grows from
    // one byte to three, and append then enlarges the array.
    utf8.reserve(bytes.size() * 3 / 2 + 16);
    // iconv wants a pointer to writable input, so it works on a copy. It moves src and left
    // forward itself, past what it has converted.
    QByteArray in = bytes;
    char* src = in.data();
    size_t left = size_t(in.size());
    char buffer[8192];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        utf8.append(buffer, int(dst - buffer));
        if (r == size_t(-1)) {
            // The output buffer is full, not the input bad: src already stands at the first
            // unconverted character, and the next round starts with an empty buffer. This must be
            // tested before the replacement below, or a good byte would be dropped every 8 KB.
            if (errno == E2BIG) continue;
            // A byte that starts no CP932 character, or a character cut
            // off at the end: one replacement character, and on.
            clean = false;
            utf8.append("\xEF\xBF\xBD");
            ++src;
            --left;
        }
    }
    iconv_close(cd);
    if (ok) *ok = clean;
    return QString::fromUtf8(utf8);
}

}  // namespace

// Never gives Auto. Pure ASCII is valid UTF-8 and counts as such; a single invalid sequence
// anywhere makes the whole file CP932.
Encoding detectEncoding(const QByteArray& bytes) {
    if (bytes.startsWith(Bom)) return Encoding::Utf8;
    return validUtf8(bytes) ? Encoding::Utf8 : Encoding::Cp932;
}

QString decode(const QByteArray& bytes, Encoding encoding, bool* ok) {
    if (encoding == Encoding::Auto) encoding = detectEncoding(bytes);
    if (encoding == Encoding::Cp932) return fromCp932(bytes, ok);
    // The mark is three bytes long and must go, or it could stick to the first header name and
    // keep it from matching.
    const QByteArray body = bytes.startsWith(Bom) ? bytes.mid(3) : bytes;
    QStringDecoder d(QStringDecoder::Utf8);
    const QString text = d.decode(body);
    if (ok) *ok = !d.hasError();
    return text;
}

QString encodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8: return QStringLiteral("UTF-8");
    case Encoding::Cp932: return QStringLiteral("Shift_JIS (CP932)");
    case Encoding::Auto: break;
    }
    return QStringLiteral("自動");
}

// ---- CSV ------------------------------------------------------------------

QChar detectSeparator(const QString& text) {
    // Only the first line is counted, separators inside quotes included. A tie, as in a file with
    // one column, gives the comma.
    int end = text.indexOf(QLatin1Char('\n'));
    const QString first = end < 0 ? text : text.left(end);
    return first.count(QLatin1Char('\t')) > first.count(QLatin1Char(',')) ? QLatin1Char('\t') : QLatin1Char(',');
}

// Reads the text character by character, with quoted deciding whether separators and line ends are
// content. The input "a ""b""",c gives the two fields a "b" and c. Fields are not trimmed here,
// and records may differ in length, so readers must check an index against the record.
QVector<Record> parseCsv(const QString& text, QChar separator) {
    QVector<Record> out;
    Record record;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool wasQuoted = false;  // the field began with a quote
    bool any = false;        // the record has content
    int line = 1;
    record.line = 1;
    const int n = int(text.size());
    auto endField = [&] {
        record.fields << field;
        field.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        // A separator or an opening quote sets any, so a line of bare commas is kept as a record
        // of empty fields; only a line with nothing but blanks, or nothing at all, is dropped.
        bool empty = !any;
        if (empty)
            for (const QString& f : record.fields) empty = empty && f.trimmed().isEmpty();
        if (!empty) out.push_back(record);
        record = Record{};
        any = false;
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // Line ends inside quotes are content but still count, so the next record's number
                // is its real line in the file. In CR LF only the LF counts, or each such break
                // would count twice.
                if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a field only when nothing but blanks stands before it, and those blanks
        // are dropped. In 5"x it is an ordinary character, and wasQuoted stops a field from
        // opening a second time after its closing quote; text after that quote is appended to the
        // field.
        if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !wasQuoted) {
            field.clear();
            quoted = wasQuoted = any = true;
        } else if (c == separator) {
            endField();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            endRecord();
            ++line;
            // Must follow endRecord, which replaces the record with a fresh one.
            record.line = line;
        } else {
            field += c;
        }
    }
    // Takes in a last line without a line end. After a final line end nothing is pending and no
    // empty record is added; a quote never closed leaves the rest of the text in one field.
    if (any || !field.isEmpty() || !record.fields.isEmpty()) endRecord();
    return out;
}

QString csvLine(const QStringList& fields, QChar separator) {
    QStringList out;
    for (const QString& f : fields) {
        // Quoting just these fields, with inner quotes doubled, is the form parseCsv takes apart
        // again.
        if (f.contains(separator) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) ||
            f.contains(QLatin1Char('\r'))) {
            QString q = f;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            out << f;
        }
    }
    return out.join(separator);
}

// ---- Fields ---------------------------------------------------------------

namespace {

// The width is the longest text allowed and is tested for Text, Code and Isbn fields. Those need
// one: left at 0, it would refuse every filled cell.
Field f(const char* key, const char* label, QStringList aliases, FieldType type, int width = 0, Target target = Target::Main) {
    return Field{QString::fromUtf8(key), QString::fromUtf8(label), std::move(aliases), type, width, target};
}

QStringList a(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names) out << QString::fromUtf8(n);
    return out;
}

const QVector<Field>& bookFields() {
    // Built on the first call and kept for the whole run, so pointers from field() and references
    // into the list stay valid. The key field must stay first, because check takes it with
    // first().
    static const QVector<Field> v = {
        f("BOOK_ID", "図書番号", a({"登録番号", "資料番号", "図書ID", "本番号", "図書コード"}), FieldType::BookNumber),
        f("ISBN", "ISBN", a({"ISBNコード", "ISBN番号", "ISBN13"}), FieldType::Isbn, 15),
        f("syomei2", "書名", a({"タイトル", "題名", "本のタイトル", "書名1"}), FieldType::Text, 60),
        f("syomei1", "シリーズ名", a({"シリーズ", "叢書名", "シリーズ名1"}), FieldType::Text, 60),
        f("syomei3", "副題", a({"サブタイトル", "副書名"}), FieldType::Text, 60),
        f("cyosya1", "著者1", a({"著者", "著者名", "著作者", "著者名1", "著作者1"}), FieldType::Text, 30),
        f("cyosya2", "著者2", a({"著者名2", "著作者2"}), FieldType::Text, 30),
        f("cyosya3", "著者3", a({"著者名3", "著作者3"}), FieldType::Text, 30),
        f("cyosya4", "著者4", a({"著者名4", "著作者4"}), FieldType::Text, 30),
        f("syuppansya", "出版社", a({"出版者", "発行所", "発行者", "出版社名"}), FieldType::Text, 30),
        f("syuppannen", "出版年", a({"発行年", "出版年月", "刊行年", "出版日"}), FieldType::Text, 14),
        f("seikyu", "請求記号", a({"請求番号", "請求記号1"}), FieldType::Text, 20),
        f("NDC_ID", "分類", a({"NDC", "分類番号", "NDC分類", "分類記号", "NDCコード"}), FieldType::Ndc),
        f("tourokubi", "登録日", a({"受入日", "受入年月日", "登録年月日", "受け入れ日"}), FieldType::Day),
        f("HKN", "保管場所", a({"配架場所", "所在", "所在場所", "保管場所名"}), FieldType::Code, 24, Target::Code),
        f("kakaku", "価格", a({"本体価格", "定価", "金額"}), FieldType::Price),
        f("key1", "ﾌﾘｶﾅ", a({"フリガナ", "ふりがな", "書名ヨミ", "ヨミ", "書名カナ", "書名よみ", "よみ"}), FieldType::Text, 30),
    };
    return v;
}

const QVector<Field>& userFields() {
    // Here too the key comes first. The grade and class fields go to the roster, from which check
    // can build the class name when the file has no column for it.
    static const QVector<Field> v = {
        f("NAME_ID", "固定番号", a({"個人番号", "利用者ID", "固定ID", "個人コード"}), FieldType::FixedNumber),
        f("seito_No", "運用番号", a({"利用者番号", "生徒番号", "運用No"}), FieldType::SeitoNumber),
        f("gakunen", "学年", a({"年"}), FieldType::Whole, 0, Target::Roster),
        f("kumi", "組", a({"クラス", "学級"}), FieldType::Text, 10, Target::Roster),
        f("bangou", "番号", a({"出席番号", "No", "番"}), FieldType::Whole, 0, Target::Roster),
        f("NAME", "氏名", a({"名前", "生徒氏名", "児童氏名", "氏名漢字", "利用者名"}), FieldType::Text, 40),
        f("furigana", "ふりがな", a({"フリガナ", "よみがな", "ヨミガナ", "氏名かな", "氏名カナ", "かな"}), FieldType::Text, 40,
          Target::Roster),
        f("SYOZOKU", "所属", a({"所属名", "学級名", "クラス名"}), FieldType::Code, 20, Target::Code),
    };
    return v;
}

// Header names compared in their plain form: full-width letters and digits
// and half-width katakana as NFKC writes them, no spaces, no case.
QString plain(const QString& s) {
    // Normalising comes first, so that full-width letters are lowered like the others: ＩＳＢＮ 番号 and
    // isbn番号 compare equal.
    QString t = s.normalized(QString::NormalizationForm_KC).toLower();
    t.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}_・]")));
    return t;
}

// Digits as a reader or a spreadsheet gives them: full-width digits read
// as ASCII, spaces around left out.
QString digitsOf(const QString& cell) { return cell.normalized(QString::NormalizationForm_KC).trimmed(); }

bool allAsciiDigits(const QString& s) {
    // An empty text is no number. The range is tested by hand because QChar::isDigit also accepts
    // the digits of other scripts.
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

const QVector<Field>& fields(Kind kind) { return kind == Kind::Books ? bookFields() : userFields(); }

const Field* field(Kind kind, const QString& key) {
    for (const Field& x : fields(kind))
        if (x.key == key) return &x;
    return nullptr;
}

QString choicesText(const Choices& choices) {
    QStringList lines;
    // Written as CSV so that a header name holding a comma, a quote or a line break comes back
    // whole in choicesFromText.
    for (auto it = choices.cbegin(); it != choices.cend(); ++it) lines << csvLine({it.key(), it.value()});
    return lines.join(QLatin1Char('\n'));
}

Choices choicesFromText(const QString& text) {
    Choices c;
    // Lines without exactly two fields or with an empty name are skipped. An empty second field is
    // kept; matchHeader then leaves that column out.
    for (const Record& r : parseCsv(text, QLatin1Char(',')))
        if (r.fields.size() == 2 && !r.fields.at(0).isEmpty()) c.insert(r.fields.at(0), r.fields.at(1));
    return c;
}

QMap<QString, int> matchHeader(Kind kind, const QStringList& header, const Choices& choices) {
    QMap<QString, int> out;
    QHash<QString, QString> byName;  // plain name → key
    for (const Field& x : fields(kind)) {
        // A label overwrites what stands under its name, while an alias is entered only when the
        // name is free, so a label wins over another field's alias and the earlier field wins
        // between two aliases.
        byName.insert(plain(x.label), x.key);
        for (const QString& al : x.aliases)
            if (!byName.contains(plain(al))) byName.insert(plain(al), x.key);
    }
    for (int i = 0; i < header.size(); ++i) {
        const QString name = header.at(i).trimmed();
        QString key;
        // A stored choice comes before the names, even when it is empty. It is looked up by the
        // trimmed header as written, not by its plain form.
        if (choices.contains(name)) key = choices.value(name);
        else key = byName.value(plain(name));
        // The first of two columns for one field is used. A choice whose key does not belong to
        // this kind is ignored.
        if (!key.isEmpty() && field(kind, key) && !out.contains(key)) out.insert(key, i);
    }
    return out;
}

// ---- Checks ---------------------------------------------------------------

QString normalIsbn(const QString& cell, bool* valid) {
    // Whatever the outcome, the cleaned text is returned and valid tells whether the check digit
    // fits. Only a valid 10-digit number is rewritten: 4003101014 becomes 9784003101018.
    QString s = cell.normalized(QString::NormalizationForm_KC).toUpper();
    s.remove(QRegularExpression(QStringLiteral("[\\s\\-‐－ー]")));
    if (s.startsWith(QLatin1String("ISBN"))) s = s.mid(4);
    bool ok = false;
    if (s.size() == 13 && allAsciiDigits(s)) {
        int sum = 0;
        for (int i = 0; i < 12; ++i) sum += (s.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
        // For 978400310101 the weighted sum is 62, so the check digit is 10 - 2 = 8. The outer
        // remainder turns a 10 into 0 when the sum ends in 0.
        ok = (10 - sum % 10) % 10 == s.at(12).unicode() - '0';
    } else if (s.size() == 10 && allAsciiDigits(s.left(9)) && (s.at(9).isDigit() || s.at(9) == QLatin1Char('X'))) {
        int sum = 0;
        for (int i = 0; i < 9; ++i) sum += (s.at(i).unicode() - '0') * (10 - i);
        const int last = s.at(9) == QLatin1Char('X') ? 10 : s.at(9).unicode() - '0';
        // The ten weights run from 10 down to 1, and X stands for 10 in the last place. For
        // 4003101014 the sum is 73 + 4 = 77, a multiple of 11.
        ok = (sum + last) % 11 == 0;
        if (ok) {
            // The desk keeps ISBN-13: its key and the reservations by title
            // read 13 digits.
            QString t = QStringLiteral("978") + s.left(9);
            int sum13 = 0;
            for (int i = 0; i < 12; ++i) sum13 += (t.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
            s = t + QString::number((10 - sum13 % 10) % 10);
        }
    }
    if (valid) *valid = ok;
    return s;
}

std::optional<double> classNumber(const QString& cell) {
    // 913.6 passes and 007 becomes 7; a code with letters or with four digits before the point
    // gives none.
    static const QRegularExpression re(QStringLiteral("^\\d{1,3}(\\.\\d+)?$"));
    const QString s = digitsOf(cell);
    if (!re.match(s).hasMatch()) return std::nullopt;
    return s.toDouble();
}

QDate dayOf(const QString& cell) {
    // Cuts off a time of day, so 2024/4/1 0:00:00 is read as 2024/4/1.
    const QString s = digitsOf(cell).section(QLatin1Char(' '), 0, 0);
    static const QRegularExpression sep(QStringLiteral("^(\\d{4})[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?$"));
    const auto m = sep.match(s);
    // A date that fits the pattern but not the calendar, such as 2024/2/30, gives an invalid
    // QDate, just as unreadable text does, so callers need one test for both.
    if (m.hasMatch()) return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (s.size() == 8 && allAsciiDigits(s)) return QDate(s.left(4).toInt(), s.mid(4, 2).toInt(), s.right(2).toInt());
    return QDate();
}

QString className(const QVariant& grade, const QString& kumi) {
    // Both parts are needed: grade 1 and class 2 give 1年2組, and with either missing there is no
    // name at all.
    if (grade.isNull() || kumi.trimmed().isEmpty()) return QString();
    return QStringLiteral("%1年%2組").arg(grade.toLongLong()).arg(kumi.trimmed());
}

namespace {

std::optional<double> priceOf(const QString& cell) {
    QString s = digitsOf(cell);
    // ¥1,200円 becomes 1200. A cell of signs alone is left empty, fails the conversion and gives
    // none.
    s.remove(QRegularExpression(QStringLiteral("[,円¥￥\\\\\\s]")));
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || v < 0) return std::nullopt;
    return v;
}

}  // namespace

Check check(Kind kind, const QVector<Record>& data, const QMap<QString, int>& columns, Mode mode, const Known& known,
            const std::function<void(int, int)>& progress) {
    // Each record collects errors, which refuse it, and warnings, which do not. The checks go on
    // after an error, so one pass reports everything wrong with a line. Without the key column no
    // record is read and only missingFields is filled.
    Check out;
    const QVector<Field>& all = fields(kind);
    const Field& keyField = all.first();
    if (!columns.contains(keyField.key)) {
        out.missingFields << keyField.label;
        return out;
    }
    // A new book needs its title, a new pupil a name.
    const QString needed = kind == Kind::Books ? QStringLiteral("syomei2") : QStringLiteral("NAME");
    // Dereferenced without a test, so both needed keys must stay in their field lists.
    const Field& neededField = *field(kind, needed);
    const bool update = mode != Mode::Add;

    QHash<QString, int> seenKey, seenSeito;
    // Every key of the file, for the operational numbers: a pupil of the
    // file gives up the number they had when their row gives them another.
    QSet<QString> inFile;
    if (kind == Kind::Users)
        for (const Record& rec : data) {
            // Collected before the main loop, since the row of a number's present holder may come
            // later in the file.
            const int c = columns.value(keyField.key);
            if (c < rec.fields.size()) inFile.insert(digitsOf(rec.fields.at(c)));
        }
    out.accepted.reserve(data.size());
    const int total = int(data.size());
    for (int n = 0; n < total; ++n) {
        if (progress && n % 1000 == 0) progress(n, total);
        const Record& rec = data.at(n);
        ++out.rowsRead;
        auto cell = [&](const QString& key) {
            // A field without a column and a record too short to reach it both read as an empty
            // cell.
            const int c = columns.value(key, -1);
            return c >= 0 && c < rec.fields.size() ? rec.fields.at(c).trimmed() : QString();
        };
        QStringList errors, warnings;
        Row row;
        row.line = rec.line;

        // The key.
        const QString k = digitsOf(cell(keyField.key));
        // A book number is kept in its plain form, so 0000123 and 123 are the same key and count
        // as duplicates. A digit string too long for 64 bits converts to 0 and is refused by the
        // range test.
        if (kind == Kind::Books) {
            if (k.isEmpty()) errors << QStringLiteral("図書番号がありません");
            else if (!allAsciiDigits(k)) errors << QStringLiteral("図書番号「%1」が数字ではありません").arg(k);
            else if (k.toLongLong() <= 0 || k.toLongLong() > 9999999)
                errors << QStringLiteral("図書番号「%1」が1から9999999までの数ではありません").arg(k);
            else row.key = QString::number(k.toLongLong());
        } else {
            // A user's number stays text with its leading zeros: 001234 is valid and 1234 is
            // refused.
            if (k.isEmpty()) errors << QStringLiteral("固定番号がありません");
            else if (k.size() != 6 || !allAsciiDigits(k)) errors << QStringLiteral("固定番号「%1」が6文字の数字ではありません").arg(k);
            else row.key = k;
        }
        if (!row.key.isEmpty()) {
            // Counted as read even when the row is refused later on.
            out.keysRead.insert(row.key);
            const auto seen = seenKey.constFind(row.key);
            // The first line with a key keeps it, and later ones are refused with that line's
            // number, even when the first was itself refused.
            if (seen != seenKey.cend())
                errors << QStringLiteral("%1 %2 が %3 行目と重複しています").arg(keyField.label, row.key).arg(*seen);
            else
                seenKey.insert(row.key, rec.line);
            // Without a lookup function every key counts as new.
            row.exists = known.has && known.has(row.key);
            if (row.exists && !update)
                errors << QStringLiteral("%1 %2 はすでに登録されています（「更新する」で更新できます）").arg(keyField.label, row.key);
            if (kind == Kind::Books) row.values.insert(keyField.key, row.key.toLongLong());
            else row.values.insert(keyField.key, row.key);
        }

        // The other fields, each as its column takes it.
        for (const Field& x : all) {
            // Compares addresses, which works because both refer to elements of the same static
            // list.
            if (&x == &keyField || !columns.contains(x.key)) continue;
            const QString v = cell(x.key);
            // An empty cell puts nothing in the row, so the field is absent rather than blank.
            if (v.isEmpty()) continue;
            QVariant value;
            switch (x.type) {
            case FieldType::Text:
            case FieldType::Code:
                if (v.size() > x.width)
                    errors << QStringLiteral("%1が長すぎます（%2文字まで、%3文字）").arg(x.label).arg(x.width).arg(v.size());
                value = v;
                break;
            case FieldType::Isbn: {
                bool valid = false;
                const QString isbn = normalIsbn(v, &valid);
                // Too long for the column refuses the row; a wrong check digit or length is only a
                // warning and the cleaned text is still taken.
                if (isbn.size() > x.width) errors << QStringLiteral("ISBN「%1」が長すぎます（%2文字まで）").arg(v).arg(x.width);
                else if (!valid) warnings << QStringLiteral("ISBN「%1」のチェック数字または桁数が正しくありません（そのまま取り込みます）").arg(v);
                value = isbn;
                break;
            }
            case FieldType::Ndc: {
                const auto c = classNumber(v);
                if (!c) errors << QStringLiteral("NDC「%1」が分類番号ではありません").arg(v);
                else value = *c;
                break;
            }
            case FieldType::Day: {
                const QDate d = dayOf(v);
                if (!d.isValid()) errors << QStringLiteral("%1「%2」が日付ではありません").arg(x.label, v);
                else value = d;
                break;
            }
            case FieldType::Price: {
                const auto p = priceOf(v);
                if (!p) errors << QStringLiteral("%1「%2」が数ではありません").arg(x.label, v);
                else value = *p;
                break;
            }
            case FieldType::Whole: {
                bool ok = false;
                const qint64 w = digitsOf(v).toLongLong(&ok);
                if (!ok || w < 0) errors << QStringLiteral("%1「%2」が数ではありません").arg(x.label, v);
                else value = w;
                break;
            }
            case FieldType::SeitoNumber: {
                const QString s = digitsOf(v);
                if (s.size() != 5 || !allAsciiDigits(s)) {
                    errors << QStringLiteral("運用番号「%1」が5文字の数字ではありません").arg(v);
                } else {
                    const auto seen = seenSeito.constFind(s);
                    if (seen != seenSeito.cend()) errors << QStringLiteral("運用番号 %1 が %2 行目と重複しています").arg(s).arg(*seen);
                    else seenSeito.insert(s, rec.line);
                    // Two users with one number: the counter would find only
                    // one of them. In a new year's roster everyone missing
                    // leaves and gives the number up.
                    const QString holder = mode != Mode::NewYear && known.seitoHolder ? known.seitoHolder(s) : QString();
                    // No holder means the number is free. A holder with a row in this file is let
                    // through, so two pupils can swap numbers in one import.
                    if (!holder.isEmpty() && holder != row.key && !inFile.contains(holder))
                        errors << QStringLiteral("運用番号 %1 は固定番号 %2 の利用者が使っています").arg(s, holder);
                }
                value = s;
                break;
            }
            case FieldType::BookNumber:
            case FieldType::FixedNumber: break;
            }
            // A cell that could not be converted left no value; its error is already noted.
            if (value.isNull()) continue;
            if (x.target == Target::Code) row.code = value.toString();
            else if (x.target == Target::Roster) row.roster.insert(x.key, value);
            else row.values.insert(x.key, value);
        }
        // Only a new key needs the title or name; a row for a known key may leave it out.
        if (!row.exists && !row.key.isEmpty() && !row.values.contains(needed))
            errors << QStringLiteral("%1がありません").arg(neededField.label);
        // Applies only when the file has no class column at all. An empty cell in an existing
        // column stays empty.
        if (kind == Kind::Users && row.code.isEmpty() && !columns.contains(QStringLiteral("SYOZOKU")))
            row.code = className(row.roster.value(QStringLiteral("gakunen")), row.roster.value(QStringLiteral("kumi")).toString());

        for (const QString& e : errors) out.problems.push_back({rec.line, e, true});
        for (const QString& w : warnings) out.problems.push_back({rec.line, w, false});
        // Each record read ends up either accepted or refused, so the two counts add up to
        // rowsRead.
        if (errors.isEmpty()) out.accepted.push_back(std::move(row));
        else ++out.rowsRefused;
    }
    if (progress) progress(total, total);
    return out;
}

QByteArray problemsCsv(const QStringList& header, const QVector<Record>& data, const QVector<Problem>& problems) {
    // Sorted by line, so the output follows the file, with all reasons of a line joined in one
    // cell. Warnings are marked as already imported.
    QMap<int, QStringList> reasons;
    for (const Problem& p : problems)
        reasons[p.line] << (p.error ? p.reason : QStringLiteral("（取り込み済み）") + p.reason);
    // The pointers lead into data and are used only within this call.
    QHash<int, const Record*> byLine;
    for (const Record& r : data) byLine.insert(r.line, &r);
    QString text = csvLine(QStringList{QStringLiteral("行"), QStringLiteral("理由")} + header) + QStringLiteral("\r\n");
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it) {
        const Record* r = byLine.value(it.key());
        // The original cells follow the line number and the reasons, in the order of the header. A
        // problem whose line has no record is written with those first two cells alone.
        text += csvLine(QStringList{QString::number(it.key()), it.value().join(QStringLiteral("、"))} +
                        (r ? r->fields : QStringList())) +
                QStringLiteral("\r\n");
    }
    // With the mark in front, detectEncoding recognises the output as UTF-8 at once.
    return Bom + text.toUtf8();
}

}  // namespace core::import
