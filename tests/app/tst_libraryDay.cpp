// The library's day at the main window: the reading records past the
// library's retention period are forgotten at the first start of a day
// (once a day, and not at all while the period is empty), and the main
// window names the expired holds.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/U_Main2.h"
#include "support/TestDesk.h"

namespace {

struct DayDesk : TestDesk {
    DayDesk() : TestDesk(true) { prepare(); }
    void prepare() {
        desk->dm.permitNewLibrary(dataFolder());
        script.onWindowNamed[QStringLiteral("PW")] = [](QDialog* w) {
            w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
    }
    TMain2& main() { return *desk->main; }
    // A run of the program over the same folders on a given day.
    void startOn(const QDate& day) {
        desk.reset();
        desk = std::make_unique<Desk>(workFolder());
        desk->modal.setScript(&script);
        desk->clock.set(QDateTime(day, QTime(8, 30)));
        desk->create();
        prepare();
        script.clear();
        main().FormActivate();
    }
    qint64 number(const QString& sql) {
        store::Connection c;
        c.setDatabase(desk->dm.libraryFile());
        return c.scalar(sql).toLongLong();
    }
    void execute(const QString& sql) {
        store::Connection c;
        c.setDatabase(desk->dm.libraryFile());
        c.execute(sql);
    }
};

}  // namespace

class tst_libraryDay : public QObject {
    Q_OBJECT
private slots:
    void forgottenOnceADayAndExpiredHoldsNamed();
};

void tst_libraryDay::forgottenOnceADayAndExpiredHoldsNamed() {
    DayDesk t;
    t.hm().execute(QStringLiteral("INSERT INTO Head (ID, meisyou, PathName1, PM5) VALUES (1, 'テスト', :p, 1234)"),
                   {{QStringLiteral("p"), t.dataFolder()}});
    t.startOn(QDate(2025, 6, 10));
    QVERIFY(t.main().started());
    QVERIFY(t.main().HoldNote->isHidden());  // nothing on the shelf

    t.execute(QStringLiteral(
        "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES ('000001', '10101', '山田太郎', 0);"
        "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF, yoyakuF) VALUES (43, 'ぐりとぐら', '', 0, 1);"
        "INSERT INTO yoyaku (Book_ID, yoyaku_No, Name_ID, yoyakuDTime, ISBN_ID) VALUES (43, 1, '000001', '2025-06-01 09:00:00', '');"
        "INSERT INTO torioki (BOOK_ID, yoyakuBook_ID, yoyaku_No, NAME_ID, toriokibi, kigen)"
        " VALUES (43, 43, 1, '000001', '2025-06-02', '2025-06-09');"
        "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, henkyakubi, kashiFlg) VALUES "
        "(43, '000001', '10101', '2025-05-15', '2025-05-01', '2025-05-08', ''),"
        "(43, '000001', '10101', '2025-06-15', '2025-06-01', '2025-06-02', '')"));

    // No period: nothing is forgotten; the expired hold is named.
    t.startOn(QDate(2025, 6, 10));
    QVERIFY(!t.main().HoldNote->isHidden());
    QCOMPARE(t.main().HoldNote->text(), QStringLiteral("取り置き期限切れが 1 件あります。"));
    QCOMPARE(t.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE NAME_ID IS NULL")), qint64(0));

    // A period of 30 days: the next start forgets the May return, once.
    t.execute(QStringLiteral("INSERT OR IGNORE INTO HoldSettings (ID) VALUES (1); UPDATE HoldSettings SET keepDays = 30"));
    t.startOn(QDate(2025, 6, 10));
    QCOMPARE(t.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE NAME_ID IS NULL")), qint64(1));
    QCOMPARE(t.script.texts(), QStringList());
    t.execute(QStringLiteral("INSERT INTO kashibo (BOOK_ID, NAME_ID, henkyakuyotei, kashidashibi, henkyakubi, kashiFlg)"
                             " VALUES (43, '000001', '2025-05-15', '2025-05-01', '2025-05-09', '')"));
    t.startOn(QDate(2025, 6, 10));  // the same day: done already
    QCOMPARE(t.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE NAME_ID IS NULL")), qint64(1));
    t.startOn(QDate(2025, 6, 11));
    QCOMPARE(t.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE NAME_ID IS NULL")), qint64(2));

    // The hold released: the note goes.
    t.execute(QStringLiteral("DELETE FROM torioki"));
    t.startOn(QDate(2025, 7, 20));
    QVERIFY(t.main().HoldNote->isHidden());
    QCOMPARE(t.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE NAME_ID IS NULL")), qint64(3));
}

QTEST_MAIN(tst_libraryDay)
#include "tst_libraryDay.moc"
