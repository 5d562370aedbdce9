// Hostile scans: whatever a reader, a keyboard or a paste puts into a scan
// box — very long strings, quotes and SQL, full-width digits, characters
// outside the BMP, control characters, empty Enter, line breaks — the desk
// neither crashes nor writes anything a well-formed scan would not, and
// every refusal is one of its own messages. Through the real boxes of the
// lending, returns and reservation tabs and the settings window, and
// through the core operations with a fixed seed and a large count.
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include "admin/U_Head1.h"
#include "circulation/LendingTab.h"
#include "circulation/ReturnsTab.h"
#include "circulation/U_Fgyoumu1.h"
#include "core/Circulation.h"
#include "core/Reservations.h"
#include "reservations/ReservationStatusTab.h"
#include "reservations/ReservationTab.h"
#include "core/EntryRules.h"
#include "support/Find.h"
#include "support/TestDesk.h"

namespace {

// The library's numbers: long enough that no hostile text below reads as
// one of them.
const qint64 OutBook = 8642097;   // on loan to the user
const qint64 FreeBook = 8642098;  // reserved by the user
const QString UserSeito = QStringLiteral("86420");
const QString UserId = QStringLiteral("864209");

void fillLibrary(store::Connection& lib) {
    lib.execute(QStringLiteral(
        "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES ('864209', '86420', '図書　太郎', 1);"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF, yoyakuF, tourokubi) VALUES"
        " (8642097, 'はらぺこあおむし', '9784033280103', 1, 0, '2020-04-01'),"
        " (8642098, 'ぐりとぐら', '9784834000825', 0, 1, '2020-04-01');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg, ISBN_ID) VALUES"
        " (8642097, '864209', '86420', '2025-06-20', '2025-06-06', '1', '9784033280103');"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, Seito_No, Name, yoyakubi, ISBN_ID, yoyakuDTime) VALUES"
        " (8642098, 1, '864209', '86420', '図書　太郎', '2025-06-01', '9784834000825', '2025-06-01 10:00:00')"));
}

// Every row of every table, so that "nothing written" compares content.
QByteArray contentOf(store::Connection& db) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    const store::Rows tables =
        db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    for (const store::Row& t : tables) {
        const QString name = t.text(0);
        h.addData(name.toUtf8());
        // In a stable order whatever the table's columns (one of them has
        // a single column).
        QStringList rows;
        for (const store::Row& r : db.query(QStringLiteral("SELECT * FROM \"%1\"").arg(name))) {
            QString line;
            for (int i = 0; i < r.size(); ++i) line += r.text(i) + QLatin1Char('\x1f');
            rows << line;
        }
        rows.sort();
        for (const QString& line : rows) h.addData(line.toUtf8());
    }
    return h.result();
}

const QStringList FixedTexts{
    QString(),
    QStringLiteral(" "),
    QString(5000, QLatin1Char('x')),
    QString(300, QLatin1Char('1')),
    QStringLiteral("'"),
    QStringLiteral("\""),
    QStringLiteral("1'; DROP TABLE Book; --"),
    QStringLiteral("1 OR 1=1"),
    QStringLiteral("' OR '1'='1"),
    QStringLiteral("%"),
    QStringLiteral("_%_"),
    QStringLiteral("\\"),
    QStringLiteral(":PM1"),
    QStringLiteral("０１２３４５６"),
    QStringLiteral("１２３４５"),
    QStringLiteral("８６４２０"),
    QStringLiteral("📚😀"),
    QStringLiteral("𠮷野家"),
    QString(QChar(0xD800)) + QStringLiteral("12"),
    QStringLiteral("\x01\x02\x1b[31m"),
    QStringLiteral("\t"),
    QStringLiteral("12\r\n34\n56"),
    QStringLiteral("-1"),
    QStringLiteral("+5"),
    QStringLiteral("1e10"),
    QStringLiteral("0x1F"),
    QStringLiteral("99999"),
    QStringLiteral("999999"),
    QStringLiteral("9999999"),
    QStringLiteral("9999999999999"),
    QStringLiteral("123456789012"),
    QString(QChar(0x202E)) + QStringLiteral("54321"),
    QString(QChar(0xFEFF)) + QStringLiteral("7"),
    QStringLiteral("ｱｲｳｴｵ"),
    QStringLiteral("return"),
};

// A random hostile text from pools of awkward characters.
QString randomText(QRandomGenerator& rng) {
    if (rng.bounded(4) == 0) return FixedTexts.at(int(rng.bounded(FixedTexts.size())));
    static const QString punctuation = QStringLiteral("'\";%_\\-+*/=<>()[]{}|&^$#@!?~`,.: ");
    QString s;
    const int pieces = 1 + int(rng.bounded(30));
    for (int i = 0; i < pieces; ++i) {
        switch (rng.bounded(9)) {
        case 0: s += QChar(u'0' + rng.bounded(10)); break;
        case 1: s += QChar(u'A' + rng.bounded(26)); break;
        case 2: s += punctuation.at(int(rng.bounded(punctuation.size()))); break;
        case 3: s += QChar(0xFF10 + rng.bounded(10)); break;   // full-width digits
        case 4: s += QChar(0x3041 + rng.bounded(80)); break;   // hiragana
        case 5: s += QString::fromUcs4(U"\U0001F4DA\U00020BB7\U0001F600" + rng.bounded(3), 1); break;
        case 6: s += QChar(char16_t(rng.bounded(32))); break;  // control characters
        case 7: s += rng.bounded(2) ? QStringLiteral("\n") : QStringLiteral("\r\n"); break;
        default: s += QChar(char16_t(0xD800 + rng.bounded(0x800))); break;  // lone surrogates
        }
    }
    if (rng.bounded(50) == 0) s = s.repeated(1 + int(rng.bounded(400)));
    return s;
}

// A text that the entry rules would read as one of the library's numbers is
// a well-formed scan, not a hostile one.
bool readsAsLibraryNumber(const QString& s) {
    const qint64 book = entry::bookNumberOf(s);
    const QString user = entry::userNumberOf(s);
    return book == OutBook || book == FreeBook || user == UserSeito || user == UserId;
}

// The messages the desk may answer a scan with: its fixed texts and the
// ones built around a number or a name.
bool isDeskMessage(const QString& m) {
    static const QStringList fixed{
        QStringLiteral("この図書はまだ図書登録が出来ていませんので、貸出が出来ません。"),
        QStringLiteral("この図書はまだ貸出が出来ません。"),
        QStringLiteral("この図書は貸出が禁止または廃棄されている図書です。"),
        QStringLiteral("この本は現在、貸出中です。"),
        QStringLiteral("この本は登録されていません。"),
        QStringLiteral("利用者がいないので、この処理は出来ません。"),
        QStringLiteral("利用者番号を入れてエンターキーを押して下さい。"),
        QStringLiteral("図書番号を確認してください。"),
        QStringLiteral("図書登録を手入力する場合は、先頭に0を付けて７桁にしてください。"),
        QStringLiteral("該当する人はいません。"),
        QStringLiteral("該当する生徒はいません。"),
        QStringLiteral("利用者番号ではありません。図書は図書番号の欄に読み取ってください。"),
        QStringLiteral("該当者はいません"),
        QStringLiteral("この図書は予約者がいません"),
        QStringLiteral("該当図書がありません。"),
        QStringLiteral("貸出中の図書ではありません。確認してみてください。"),
        QStringLiteral("返却する図書登録番号を入力してください。"),
        QStringLiteral("現在貸出処理を行っていますので、他の処理を行うことは出来ません。"),
        QStringLiteral("0以上の数値を入れてください。"),
        QStringLiteral("4桁のパスワード（数値）を入れてください。"),
        QStringLiteral("空白にするか【４桁】にしてください。"),
        QStringLiteral("学校名・図書館名を入力してください。"),
    };
    if (fixed.contains(m)) return true;
    // The loan check names the book; the settings window names a field's
    // text (compared without a pattern: the text may hold half a surrogate
    // pair, which no regular expression reads).
    return m.endsWith(QStringLiteral("  で貸出中ではありません。")) || m.endsWith(QStringLiteral(" さんに貸出中です。")) ||
           (m.startsWith(QLatin1Char('\'')) && m.endsWith(QStringLiteral("' は有効な整数値ではありません")));
}

// What a reader or a paste does: the characters, then Enter.
void scan(QLineEdit* box, const QString& text, bool paste) {
    box->setFocus();
    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        box->paste();
    } else {
        // Key by key; a character outside ASCII arrives as the text of a key
        // the keyboard does not name, a surrogate pair as one.
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                QTest::keyClick(box, Qt::Key_Return);
                continue;
            }
            if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
                QTest::keyClick(box, char(c.unicode()));
                continue;
            }
            QString one(c);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) one += text.at(++i);
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, one, Qt::NoModifier);
        }
    }
    QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

class tst_fuzz : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Desk::applyFont(); }
    void coreOperationsTakeAnyText();
    void scanBoxesTakeAnyText();
    void settingsTakeAnyText();
};

void tst_fuzz::coreOperationsTakeAnyText() {
    TestDesk t;
    t.openLibrary(4);
    fillLibrary(t.lib());
    core::Circulation circ(*t.desk->library, t.desk->settings, t.desk->clock);
    core::Reservations res(*t.desk->library, t.desk->settings, t.desk->clock);
    circ.createWorkList();
    const QByteArray before = contentOf(t.lib());

    QRandomGenerator rng(20);
    int tried = 0;
    for (int i = 0; i < 4000; ++i) {
        const QString s = randomText(rng);
        if (readsAsLibraryNumber(s)) continue;
        ++tried;
        // The entry rules keep ASCII digits and nothing else, in bounds.
        static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]*$"));
        const QString digits = entry::asciiDigits(s);
        const QString user = entry::userNumberOf(s);
        const qint64 book = entry::bookNumberOf(s);
        QVERIFY2(digitsOnly.match(digits).hasMatch() && digitsOnly.match(user).hasMatch(), qPrintable(s));
        QVERIFY2(book >= 0 && book < 1000000000, qPrintable(s));

        // What the boxes pass on, and the raw text where an operation takes text.
        circ.findBorrower(user);
        circ.findBorrower(s);
        circ.searchNames(s);
        res.findUser(user);
        res.findUser(s);
        circ.findBook(QString::number(book));
        QCOMPARE(circ.checkLoan(book).result == core::LoanCheck::OnLoan, false);
        res.confirmBook(book, 7);
        res.byBook(book);
        QCOMPARE(circ.takeBack(book, rng.bounded(2) == 0).result, core::TakeBack::NotOnLoan);
        // The user box holds whatever was typed; the work list is empty.
        const core::LendResult lent = circ.lend(s, QDate(2025, 6, 10), QDate(2025, 6, 24));
        QVERIFY2(lent == core::LendResult::NoUser || lent == core::LendResult::NoList, qPrintable(s));
    }
    QVERIFY(tried > 3800);
    QCOMPARE(contentOf(t.lib()), before);
    QCOMPARE(t.hm().scalar("SELECT COUNT(*) FROM WK01").toInt(), 0);
}

void tst_fuzz::scanBoxesTakeAnyText() {
    TestDesk t(true);
    t.openLibrary(4);
    fillLibrary(t.lib());
    TFgyoumu1& w = *t.desk->fgyoumu1;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QByteArray before = contentOf(t.lib());

    struct Box {
        int tab;
        QLineEdit* edit;
    };
    const QList<Box> boxes{
        {TFgyoumu1::TabLending, child(w.lendingTab(), "Edit3")},
        {TFgyoumu1::TabLending, child(w.lendingTab(), "Edit4")},
        {TFgyoumu1::TabReturns, child(w.returnsTab(), "Edit5")},
        {TFgyoumu1::TabReturns, child(w.returnsTab(), "Edit20")},
        {TFgyoumu1::TabReservation, child(w.reservationTab(), "Edit11")},
        {TFgyoumu1::TabReservation, child(w.reservationTab(), "Edit15")},
        {TFgyoumu1::TabReservation, child(w.reservationTab(), "Edit10")},
        {TFgyoumu1::TabReservation, child(w.reservationTab(), "Edit8")},
        {TFgyoumu1::TabReservationStatus, child(w.reservationStatusTab(), "Edit12")},
        {TFgyoumu1::TabReservationStatus, child(w.reservationStatusTab(), "Edit14")},
    };

    QStringList texts;
    for (const QString& s : FixedTexts)
        if (s.size() < 400) texts << s;
    QRandomGenerator rng(13);
    while (texts.size() < 45) {
        const QString s = randomText(rng);
        if (s.size() < 400 && !readsAsLibraryNumber(s)) texts << s;
    }
    const QString longText = QString(5000, QLatin1Char('x'));

    int scans = 0;
    for (const Box& box : boxes) {
        for (int i = 0; i <= texts.size(); ++i) {
            const bool paste = i == texts.size() || i % 5 == 4;
            const QString text = i == texts.size() ? longText : texts.at(i);
            if (w.currentTab() != box.tab) w.selectTab(box.tab);
            box.edit->clear();
            t.script.clear();
            scan(box.edit, text, paste);
            ++scans;
            for (const ScriptedModal::Message& m : t.script.messages)
                QVERIFY2(isDeskMessage(m.text), qPrintable(box.edit->objectName() + QStringLiteral(": ") + m.text));
        }
    }
    QCOMPARE(scans, boxes.size() * (texts.size() + 1));
    // Nothing written: the library as it was, no book picked.
    QCOMPARE(contentOf(t.lib()), before);
    QCOMPARE(t.hm().scalar("SELECT COUNT(*) FROM WK01").toInt(), 0);
    w.hide();
}

void tst_fuzz::settingsTakeAnyText() {
    TestDesk t(true);
    t.openLibrary(4);
    t.hm().execute(QStringLiteral("UPDATE Head SET meisyou='テスト', nendo=2025, PM1=14, kashisuu=5, PM4=1"));

    QRandomGenerator rng(7);
    QStringList texts;
    for (const QString& s : FixedTexts)
        if (s.size() < 400) texts << s;
    while (texts.size() < 50) texts << randomText(rng).left(200);

    const char* const fields[] = {"RDBEdit1", "RDBEdit9", "RDBEdit11", "RDBEdit2"};
    const char* const columns[] = {"nendo", "PM1", "kashisuu", "PM4"};
    for (int f = 0; f < 4; ++f) {
        for (const QString& text : texts) {
            t.script.clear();
            t.script.onWindowNamed[QStringLiteral("Head1")] = [&](QDialog* dlg) {
                QLineEdit* edit = child(dlg, fields[f]);
                const QString kept = edit->text();
                edit->selectAll();
                scan(edit, text, text.contains(QLatin1Char('\n')));
                t.desk->head1->Button2Click();
                // Refused: the field gets back what it held and the window closes.
                if (!t.script.messages.isEmpty()) {
                    edit->setText(kept);
                    t.desk->head1->Button2Click();
                }
            };
            t.desk->modal.exec(t.desk->head1.get());
            for (const ScriptedModal::Message& m : t.script.messages)
                QVERIFY2(isDeskMessage(m.text), qPrintable(QString::fromLatin1(fields[f]) + QStringLiteral(": ") + m.text));
            // A year, a count or days: a whole number, or nothing.
            const QVariant v = t.hm().scalar(QStringLiteral("SELECT %1 FROM Head").arg(QLatin1String(columns[f])));
            const QString type = t.hm().scalar(QStringLiteral("SELECT typeof(%1) FROM Head").arg(QLatin1String(columns[f]))).toString();
            QVERIFY2(type == QLatin1String("integer") || type == QLatin1String("null"),
                     qPrintable(QStringLiteral("%1 holds %2 (%3) after %4").arg(QLatin1String(columns[f]), v.toString(), type, text)));
            // The school year may be any whole number; counts and days not below 0.
            QVERIFY2(v.isNull() || f == 0 || v.toLongLong() >= 0,
                     qPrintable(QStringLiteral("%1 holds %2 after \"%3\"").arg(QLatin1String(columns[f]), v.toString(), text)));
        }
    }
}

QTEST_MAIN(tst_fuzz)
#include "tst_fuzz.moc"
