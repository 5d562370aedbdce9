// The versioned schema on both engines (support/Engines.h): a new library
// carries the desk's version, a library without one gets every step and
// then its version, and a library at the desk's version is left alone.
#include <QtTest>

#include "engines/shared/Db.h"
#include "engines/shared/Schema.h"
#include "support/Engines.h"

class tst_schemaVersion : public QObject {
    Q_OBJECT
private slots:
    void stepsAscend();
    void newLibraryCarriesTheDesksVersion();
    void libraryWithoutVersionIsUpgradedOnce();
};

void tst_schemaVersion::stepsAscend() {
    int last = 0;
    for (const engines::schema::Step& s : engines::schema::steps()) {
        QVERIFY2(s.version > last, qPrintable(QStringLiteral("step %1 after %2").arg(s.version).arg(last)));
        QVERIFY(s.apply);
        last = s.version;
    }
    QCOMPARE(engines::schema::deskVersion(), last);
}

void tst_schemaVersion::newLibraryCarriesTheDesksVersion() {
    TestDesk t;
    t.openLibrary();
    CoreDesk core(t);
    QCOMPARE(engines::schema::storedVersion(core.db()), engines::schema::deskVersion());
    QCOMPARE(engines::schema::upgrade(core.db()), 0);
}

void tst_schemaVersion::libraryWithoutVersionIsUpgradedOnce() {
    TestDesk t;
    t.openLibrary();
    CoreDesk core(t);
    core.db().execute(QStringLiteral("DROP TABLE SchemaVersion"));
    QCOMPARE(engines::schema::storedVersion(core.db()), 0);
    QCOMPARE(engines::schema::upgrade(core.db()), int(engines::schema::steps().size()));
    QCOMPARE(engines::schema::storedVersion(core.db()), engines::schema::deskVersion());
    QCOMPARE(core.scalar(QStringLiteral("SELECT COUNT(*) FROM SchemaVersion")).toInt(), int(engines::schema::steps().size()));
    QCOMPARE(engines::schema::upgrade(core.db()), 0);
}

QTEST_GUILESS_MAIN(tst_schemaVersion)
#include "tst_schemaVersion.moc"
