// A disk that fills up: the library's disk during a lending, the working
// folder's disk when the window opens. The desk says "ディスクの空きがありません。"
// with the file, writes nothing half, and the window keeps its user, its
// work list and its dates. The disks are small tmpfs mounts (root only);
// elsewhere the suite skips and says why.
#include <QDateEdit>
#include <QProcess>
#include <QtTest>

#include "support/Find.h"
#include "LendingFixture.h"

namespace {

const QString Full = QStringLiteral("ディスクの空きがありません。");
const QString Sato = QStringLiteral("004567");

// A small tmpfs at `folder`, unmounted at the end.
struct SmallDisk {
    QString folder;
    bool mounted = false;
    explicit SmallDisk(const QString& f) : folder(f) {
        QDir().mkpath(folder);
        mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                              QStringLiteral("-o"), QStringLiteral("size=4m"),
                                                              QStringLiteral("tmpfs"), folder}) == 0;
    }
    ~SmallDisk() {
        if (mounted) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder});
    }
    QString filler() const { return QDir(folder).filePath(QStringLiteral("filler")); }
    // Fills every free byte.
    void fill() const {
        QFile f(filler());
        if (!f.open(QIODevice::Append)) return;
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size() && f.flush()) {
        }
    }
    void makeRoom() const { QFile::remove(filler()); }
};

void copyInto(store::Connection& c, const QString& folder, const QString& name) {
    const QString from = c.database();
    c.close();
    QVERIFY(QFile::copy(from, QDir(folder).filePath(name)));
    c.setDatabase(QDir(folder).filePath(name));
}

}  // namespace

class tst_fullDisk : public QObject {
    Q_OBJECT
private slots:
    void libraryDiskFillsDuringALending();
    void fullWorkingFolderKeepsTheWindowWhole();
};

void tst_fullDisk::libraryDiskFillsDuringALending() {
    LendingFixture f;
    f.book(5001, QStringLiteral("かいけつゾロリ"));
    SmallDisk disk(f.t.dir.filePath(QStringLiteral("share")));
    if (!disk.mounted) QSKIP("cannot mount a tmpfs here (needs root): the full disk is not simulated");
    copyInto(f.t.lib(), disk.folder, QStringLiteral("KivoData.db3"));
    f.t.desk->settings.dataPath = disk.folder + QLatin1Char('/');
    const qint64 ledger = f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo"));

    QVERIFY(f.openFor(Sato));
    f.scanBook(QStringLiteral("5001"));
    QCOMPARE(f.workRows(), 1);
    disk.fill();
    QTest::keyClick(child(f.lending(), "Edit4"), Qt::Key_F1);

    QCOMPARE(f.messages().size(), 1);
    QVERIFY2(f.messages().first().startsWith(Full), qPrintable(f.messages().first()));
    QVERIFY(f.messages().first().contains(disk.folder));
    // Nothing half-written: the ledger, the book and the user as they were.
    disk.makeRoom();
    QCOMPARE(f.number(QStringLiteral("SELECT COUNT(*) FROM kashibo")), ledger);
    QCOMPARE(f.bookFlag(5001, "kashidashiF"), qint64(0));
    QCOMPARE(f.notReturned(Sato), qint64(0));
    // The window whole: the user, the picked book, the dates.
    QCOMPARE(child(f.lending(), "Edit3")->text(), Sato);
    QCOMPARE(f.workList(), QList<qint64>{5001});
    QCOMPARE(f.w().DateEdit1->date(), QDate(2025, 6, 10));
    // With room again, the same commit goes through.
    f.t.script.clear();
    f.recordConfirmation();
    QTest::keyClick(child(f.lending(), "Edit4"), Qt::Key_F1);
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.openLoansOf(Sato), qint64(1));
}

void tst_fullDisk::fullWorkingFolderKeepsTheWindowWhole() {
    LendingFixture f;
    SmallDisk disk(f.t.dir.filePath(QStringLiteral("desk")));
    if (!disk.mounted) QSKIP("cannot mount a tmpfs here (needs root): the full disk is not simulated");
    copyInto(f.t.hm(), disk.folder, QStringLiteral("HM.db3"));
    // The work list of the window's previous opening.
    f.t.hm().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS WK01 (BOOK_ID INTEGER NOT NULL PRIMARY KEY, syomei VARChar(30))"));
    disk.fill();

    QVERIFY(f.open());

    // The work list lives in memory, so a full working folder stops
    // nothing: no message, and the dates and the list are there.
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.w().DateEdit1->date(), QDate(2025, 6, 10));
    QCOMPARE(f.w().DateEdit2->date(), QDate(2025, 6, 24));
    QVERIFY(f.t.hm().hasTable(QStringLiteral("WK01")));
    // A card is read, and a lock is not blamed for the disk.
    f.scan(child(f.lending(), "Edit3"), Sato);
    QVERIFY(!f.messages().join(QString()).contains(QStringLiteral("他の場所で貸出処理")));
    QCOMPARE(child(f.lending(), "Edit6")->text(), QStringLiteral("佐藤花子"));
    disk.makeRoom();
}

QTEST_MAIN(tst_fullDisk)
#include "tst_fullDisk.moc"
