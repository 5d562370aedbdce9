// The desk's writes without any window: each outcome of lend, takeBack and
// the loan check, and two desks racing for one book over two connections
// to the same library file.
#include <QtTest>

#include "support/Engines.h"

namespace {

// A desk over the library and a second desk over the same library (the
// file, or its database on the server), each with its own workstation
// database and work list.
struct TwoDesks {
    TestDesk a;
    TestDesk b;
    CoreDesk coreA{a};
    CoreDesk coreB{b};
    core::Circulation& deskA = coreA.circulation;
    core::Circulation& deskB = coreB.circulation;

    TwoDesks() {
        a.openLibrary(4);
        a.desk->settings.isbnKeyLength = 13;
        b.desk->settings = a.desk->settings;
        b.desk->settings.workFolder = b.workFolder();
        b.lib().setDatabase(a.desk->dm.libraryFile());
        a.lib().execute(QStringLiteral(
            "INSERT INTO Name (NAME_ID, seito_No, NAME, mihenkyakuSU) VALUES "
            "('000123', '01234', '山田太郎', 1), ('004567', '12345', '佐藤花子', 0);"
            "INSERT INTO Book (BOOK_ID, syomei2, ISBN, kashidashiF) VALUES "
            "(42, 'はらぺこあおむし', '9784033280103', 1), (43, 'ぐりとぐら', '9784834000825', 0);"
            "INSERT INTO kashibo (BOOK_ID, NAME_ID, seitoNo, henkyakuyotei, kashidashibi, kashiFlg) VALUES "
            "(42, '000123', '01234', '2025-06-20', '2025-06-06', '1')"));
        deskA.createWorkList();
        deskB.createWorkList();
    }

    qint64 number(const QString& sql) { return coreA.scalar(sql).toLongLong(); }
    qint64 openLoans(qint64 book) {
        return number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE kashiFlg='1' AND BOOK_ID=%1").arg(book));
    }
    qint64 notReturned(const char* nameId) {
        return number(QStringLiteral("SELECT mihenkyakuSU FROM Name WHERE NAME_ID='%1'").arg(QLatin1String(nameId)));
    }
};

const QDate Lent(2025, 6, 10);
const QDate Due(2025, 6, 24);

}  // namespace

Q_DECLARE_METATYPE(core::LendResult)

class tst_circulationOps : public QObject {
    Q_OBJECT
private slots:
    void lendOutcomes_data();
    void lendOutcomes();
    void lendRacesAnotherDesk();
    void lendFailsWhileAnotherDeskWrites();
    void takeBackOutcomes();
    void takeBackRacesAnotherDesk_data();
    void takeBackRacesAnotherDesk();
    void loanCheck();
};

void tst_circulationOps::lendOutcomes_data() {
    QTest::addColumn<QString>("userBox");
    QTest::addColumn<QList<qint64>>("picked");
    QTest::addColumn<core::LendResult>("result");

    QTest::newRow("lent") << "004567" << QList<qint64>{43} << core::LendResult::Lent;
    QTest::newRow("no such user") << "999999" << QList<qint64>{43} << core::LendResult::NoUser;
    QTest::newRow("empty work list") << "004567" << QList<qint64>{} << core::LendResult::NoList;
    QTest::newRow("book gone from the catalogue") << "004567" << QList<qint64>{43, 99} << core::LendResult::BookGone;
    QTest::newRow("book out since it was picked") << "004567" << QList<qint64>{42, 43} << core::LendResult::Failed;
}

void tst_circulationOps::lendOutcomes() {
    QFETCH(QString, userBox);
    QFETCH(QList<qint64>, picked);
    QFETCH(core::LendResult, result);

    TwoDesks d;
    for (qint64 id : picked) d.deskA.pick(id, QStringLiteral("本"));
    QCOMPARE(d.deskA.lend(userBox, Lent, Due), result);

    const bool lent = result == core::LendResult::Lent;
    // Wholly on the ledger or not at all.
    QCOMPARE(d.openLoans(43), qint64(lent ? 1 : 0));
    QCOMPARE(d.number(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=43")), qint64(lent ? 1 : 0));
    QCOMPARE(d.notReturned("004567"), qint64(lent ? 1 : 0));
    QCOMPARE(d.openLoans(42), qint64(1));
    QVERIFY(!d.coreA.inTransaction());
    if (lent) {
        const store::Row row = d.coreA.query(QStringLiteral("SELECT * FROM kashibo WHERE BOOK_ID=43")).first();
        QCOMPARE(row.text("NAME_ID"), QStringLiteral("004567"));
        QCOMPARE(row.text("seitoNo"), QStringLiteral("12345"));
        QCOMPARE(row.text("kashidashibi"), QStringLiteral("2025-06-10"));
        QCOMPARE(row.text("henkyakuyotei"), QStringLiteral("2025-06-24"));
        QCOMPARE(row.text("ISBN_ID"), QStringLiteral("9784834000825"));
    }
}

void tst_circulationOps::lendRacesAnotherDesk() {
    // Both desks picked book 43 for different users; the first commit
    // wins, the second is refused and writes nothing.
    TwoDesks d;
    d.deskA.pick(43, QStringLiteral("ぐりとぐら"));
    d.deskB.pick(43, QStringLiteral("ぐりとぐら"));
    QCOMPARE(d.deskB.lend(QStringLiteral("000123"), Lent, Due), core::LendResult::Lent);
    QCOMPARE(d.deskA.lend(QStringLiteral("004567"), Lent, Due), core::LendResult::Failed);
    QCOMPARE(d.openLoans(43), qint64(1));
    QCOMPARE(d.notReturned("000123"), qint64(2));
    QCOMPARE(d.notReturned("004567"), qint64(0));
}

void tst_circulationOps::lendFailsWhileAnotherDeskWrites() {
    // Another desk holds the write lock: the commit gives up at once and
    // the librarian commits again once it is free.
    TwoDesks d;
    d.deskA.pick(43, QStringLiteral("ぐりとぐら"));
    d.coreA.setBusyTimeout(50);
    {
        const std::unique_ptr<core::WriteSession> other = d.coreB.library->beginWrite();
        // The other desk is in the middle of its write: its first read
        // took the write lock.
        d.coreB.library->borrowers().byNameId(QStringLiteral("000123"));
        QCOMPARE(d.deskA.lend(QStringLiteral("004567"), Lent, Due), core::LendResult::Failed);
        QVERIFY(!d.coreA.inTransaction());
    }
    QCOMPARE(d.openLoans(43), qint64(0));
    QCOMPARE(d.deskA.lend(QStringLiteral("004567"), Lent, Due), core::LendResult::Lent);
    QCOMPARE(d.openLoans(43), qint64(1));
}

void tst_circulationOps::takeBackOutcomes() {
    TwoDesks d;
    // Not on loan: nothing seen, nothing written.
    core::TakeBack none = d.deskA.takeBack(43, false);
    QCOMPARE(none.result, core::TakeBack::NotOnLoan);
    QVERIFY(!none.loanSeen);

    // Refused by the database while another desk writes: the open loan
    // stays as it was.
    d.coreA.setBusyTimeout(50);
    {
        const std::unique_ptr<core::WriteSession> other = d.coreB.library->beginWrite();
        // The other desk is in the middle of its write: its first read
        // took the write lock.
        d.coreB.library->borrowers().byNameId(QStringLiteral("000123"));
        const core::TakeBack failed = d.deskA.takeBack(42, false);
        QCOMPARE(failed.result, core::TakeBack::Failed);
        QVERIFY(failed.loanSeen);
        QCOMPARE(failed.loanSeen->dueText, QStringLiteral("2025-06-20"));
    }
    QCOMPARE(d.openLoans(42), qint64(1));
    QCOMPARE(d.notReturned("000123"), qint64(1));

    // A return closes the row (kept for the daily list) on the desk's day.
    const core::TakeBack returned = d.deskA.takeBack(42, false);
    QCOMPARE(returned.result, core::TakeBack::Done);
    QCOMPARE(returned.nameId, QStringLiteral("000123"));
    QCOMPARE(returned.loan.lentText, QStringLiteral("2025-06-06"));
    QCOMPARE(d.openLoans(42), qint64(0));
    QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=42 AND henkyakubi='2025-06-10'")),
             qint64(1));
    QCOMPARE(d.notReturned("000123"), qint64(0));
    QCOMPARE(d.number(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=42")), qint64(0));

    // A cancellation deletes the row instead.
    d.deskA.pick(43, QStringLiteral("ぐりとぐら"));
    QCOMPARE(d.deskA.lend(QStringLiteral("004567"), Lent, Due), core::LendResult::Lent);
    const core::TakeBack cancelled = d.deskA.takeBack(43, true);
    QCOMPARE(cancelled.result, core::TakeBack::Done);
    QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=43")), qint64(0));
    QCOMPARE(d.notReturned("004567"), qint64(0));
    QCOMPARE(d.number(QStringLiteral("SELECT kashidashiF FROM Book WHERE BOOK_ID=43")), qint64(0));
}

void tst_circulationOps::takeBackRacesAnotherDesk_data() {
    QTest::addColumn<bool>("cancelA");
    QTest::addColumn<bool>("cancelB");
    QTest::newRow("two returns") << false << false;
    QTest::newRow("return against cancellation") << false << true;
    QTest::newRow("cancellation against return") << true << false;
}

void tst_circulationOps::takeBackRacesAnotherDesk() {
    QFETCH(bool, cancelA);
    QFETCH(bool, cancelB);
    // Desk A has found the open loan; desk B takes the book back before A
    // writes. A then finds nothing left and lowers no count.
    TwoDesks d;
    core::TakeBack second;
    const core::TakeBack first =
        d.deskA.takeBack(42, cancelA, [&] { second = d.deskB.takeBack(42, cancelB); });
    QCOMPARE(second.result, core::TakeBack::Done);
    QCOMPARE(first.result, core::TakeBack::NoLongerOnLoan);
    QVERIFY(first.loanSeen);
    QCOMPARE(d.openLoans(42), qint64(0));
    QCOMPARE(d.notReturned("000123"), qint64(0));
    QCOMPARE(d.number(QStringLiteral("SELECT COUNT(*) FROM kashibo WHERE BOOK_ID=42")), qint64(cancelB ? 0 : 1));
}

void tst_circulationOps::loanCheck() {
    TwoDesks d;
    const core::LoanCheck out = d.deskA.checkLoan(42);
    QCOMPARE(out.result, core::LoanCheck::OnLoan);
    QCOMPARE(out.title, QStringLiteral("はらぺこあおむし"));
    QCOMPARE(out.seitoNo, QStringLiteral("01234"));
    QCOMPARE(out.name, QStringLiteral("山田太郎"));

    const core::LoanCheck in = d.deskA.checkLoan(43);
    QCOMPARE(in.result, core::LoanCheck::NotOnLoan);
    QCOMPARE(in.title, QStringLiteral("ぐりとぐら"));

    QCOMPARE(d.deskA.checkLoan(99).result, core::LoanCheck::NotRegistered);
    QCOMPARE(d.deskA.checkLoan(-1).result, core::LoanCheck::NotRegistered);
}

QTEST_GUILESS_MAIN(tst_circulationOps)
#include "tst_circulationOps.moc"
