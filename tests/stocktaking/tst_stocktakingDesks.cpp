// Three desks as three processes on one library (the file, or the server),
// scanning one stocktaking at once at reader speed: shelves that overlap,
// labels read twice, unknown labels. Every book is counted new exactly once
// whichever desk read it first, and the figures add up.
//
// The suite starts copies of itself as the other desks
// (KIVO_STOCKTAKING_DESK names the library, KIVO_STOCKTAKING_LABELS what
// the desk scans); each prints how its scans came out.
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <QtTest>

#include "core/Stocktaking.h"
#include "support/Engines.h"

namespace {

const char* const DeskVariable = "KIVO_STOCKTAKING_DESK";
const char* const LabelsVariable = "KIVO_STOCKTAKING_LABELS";

// What one desk's scans came out as: "checked again unknown outside".
QString tally(const QList<core::StocktakingScan>& scans) {
    int counts[4] = {0, 0, 0, 0};
    for (const core::StocktakingScan& s : scans) {
        if (s.result == core::StocktakingScan::Checked) ++counts[0];
        if (s.result == core::StocktakingScan::Again) ++counts[1];
        if (s.result == core::StocktakingScan::Unknown) ++counts[2];
        if (s.result == core::StocktakingScan::Outside || s.result == core::StocktakingScan::Discarded) ++counts[3];
    }
    return QStringLiteral("%1 %2 %3 %4").arg(counts[0]).arg(counts[1]).arg(counts[2]).arg(counts[3]);
}

QList<core::StocktakingScan> scanAll(core::Library& library, const Clock& clock, const QStringList& labels) {
    core::Stocktaking desk(library, clock);
    const std::optional<core::StocktakingRecord> open = desk.openOne();
    if (!open) qFatal("no stocktaking open");
    QList<core::StocktakingScan> out;
    for (const QString& l : labels) {
        out << desk.scan(*open, l);
        // A reader's pace: a label every few milliseconds.
        QThread::msleep(2);
    }
    return out;
}

// The other desk: its own working folder, the same library.
int otherDesk(const QString& library) {
    TestDesk t;
    const QStringList labels = qEnvironmentVariable(LabelsVariable).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<core::StocktakingScan> scans;
    if (library.startsWith(QLatin1String("pg:"))) {
        engines::postgres::PgLibrary server(t.desk->dm, engines::postgres::ServerAddress::fromConninfo(library.mid(3)));
        scans = scanAll(server, t.desk->clock, labels);
    } else {
        t.lib().setDatabase(library);
        t.lib().setBusyTimeout(10000);
        engines::sqlite::SqliteLibrary file(t.desk->dm);
        scans = scanAll(file, t.desk->clock, labels);
    }
    std::printf("%s\n", qPrintable(tally(scans)));
    return 0;
}

QStringList range(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << QString::number(i);
    return out;
}

}  // namespace

class tst_stocktakingDesks : public QObject {
    Q_OBJECT
private slots:
    void threeDesksAtOnce();
};

void tst_stocktakingDesks::threeDesksAtOnce() {
    TestDesk a;
    a.openLibrary(4);
    // 300 books in 図書室, 20 in 書庫１ (outside the scope).
    QStringList rows;
    for (int i = 1; i <= 320; ++i) rows << QStringLiteral("(%1, '本%1', %2, 0, 0)").arg(i).arg(i <= 300 ? 1 : 2);
    a.lib().execute(QStringLiteral("INSERT INTO Book (BOOK_ID, syomei2, HKN_ID, kashidashiF, haikiF) VALUES ") +
                    rows.join(QLatin1Char(',')));
    CoreDesk here(a);
    here.setBusyTimeout(10000);
    core::Stocktaking desk(*here.library, a.desk->clock);
    core::StocktakingScope room;
    room.storage = {1};
    QCOMPARE(desk.start(QDate(2025, 6, 10), room), core::Stocktaking::Start::Started);

    const QString library =
        onServer() ? QStringLiteral("pg:") + testengines::databaseFor(a.desk->dm.libraryFile())->conninfo()
                   : a.desk->dm.libraryFile();
    // Desk 1 (here): 1-120 and 3 again; desk 2: 100-220, 150 again, 9001;
    // desk 3: 200-300, 301-305 outside, 9001 and 9002.
    const QStringList mine = range(1, 120) << QStringLiteral("3");
    const QStringList second = range(100, 220) << QStringLiteral("150") << QStringLiteral("9001");
    const QStringList third = range(200, 305) << QStringLiteral("9001") << QStringLiteral("9002");
    QList<QProcess*> others;
    for (const QStringList& labels : {second, third}) {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(DeskVariable), library);
        env.insert(QString::fromLatin1(LabelsVariable), labels.join(QLatin1Char(',')));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {});
        others << p;
    }
    for (QProcess* p : others) QVERIFY(p->waitForStarted());
    const QString ownTally = tally(scanAll(*here.library, a.desk->clock, mine));
    int checked = 0, again = 0, unknown = 0, outside = 0;
    auto add = [&](const QString& line) {
        const QStringList n = line.trimmed().split(QLatin1Char(' '));
        QCOMPARE(n.size(), 4);
        checked += n.at(0).toInt();
        again += n.at(1).toInt();
        unknown += n.at(2).toInt();
        outside += n.at(3).toInt();
    };
    add(ownTally);
    for (QProcess* p : others) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        QVERIFY2(!out.trimmed().isEmpty(), qPrintable(QString::fromUtf8(p->readAllStandardError())));
        add(out);
    }
    // 1-300 new once each; repeats: 3, 150, the overlaps 100-120 and 200-220.
    QCOMPARE(checked, 300);
    QCOMPARE(again, 2 + 21 + 21);
    QCOMPARE(unknown, 3);
    QCOMPARE(outside, 5);
    QCOMPARE(here.scalar(QStringLiteral("SELECT COUNT(*) FROM TenkenSeen")).toInt(), 305);
    QCOMPARE(here.scalar(QStringLiteral("SELECT COUNT(*) FROM TenkenUnknown")).toInt(), 2);
    const core::StocktakingCounts c = desk.counts(*desk.openOne());
    QCOMPARE(c, (core::StocktakingCounts{300, 300, 0, 0, 7}));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(DeskVariable)) return otherDesk(qEnvironmentVariable(DeskVariable));
    tst_stocktakingDesks suite;
    return QTest::qExec(&suite, argc, argv);
}
#include "tst_stocktakingDesks.moc"
