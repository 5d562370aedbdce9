// Shared text and file routines and the ISBN key rule.
#include <QTemporaryDir>
#include <QtTest>

#include "core/IsbnKey.h"
#include "store/Mylib.h"

// The splitter and the key rule are checked with tables of input and expected result; the folder
// routine works on a real temporary folder, because its return value alone does not tell which
// levels exist.
class tst_mylib : public QObject {
    Q_OBJECT
private slots:
    void splitCsvLine_data();
    void splitCsvLine();
    void splitCsvLineAppendsToSlots();
    void createFolderLevels();
    void isbnKey_data();
    void isbnKey();
};

void tst_mylib::splitCsvLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("quoted pieces") << QString::fromUtf8("\"1.0\",\"総記\"") << QStringList{"1.0", QString::fromUtf8("総記")};
    QTest::newRow("three pieces") << QString::fromUtf8("913.6,日本文学,extra")
                                  << QStringList{"913.6", QString::fromUtf8("日本文学"), "extra"};
    // Quotes are dropped but do not protect a comma, so "1,5",x gives three pieces, not two.
    QTest::newRow("comma inside quotes splits") << QString::fromUtf8("\"1,5\",x") << QStringList{"1", "5", "x"};
    // Each comma ends a piece: three commas give four pieces, the empty ones included.
    QTest::newRow("empty pieces") << QString(",a,,") << QStringList{"", "a", "", ""};
    QTest::newRow("empty line") << QString() << QStringList{""};
    QTest::newRow("stops at code 0") << QString("1,ab") + QChar(0) + QString(",c") << QStringList{"1", "ab"};
    QTest::newRow("spaces kept") << QString(" 2 , b ") << QStringList{" 2 ", " b "};
}

void tst_mylib::splitCsvLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, pieces);
    QStringList got;
    // The list must start empty, since the routine adds to whatever it holds.
    SplitCsvLine(line, got);
    QCOMPARE(got, pieces);
}

void tst_mylib::splitCsvLineAppendsToSlots() {
    QStringList got{"9", "x", "kept"};
    // Piece by piece the text is appended to the slot of the same position: 9 and 1 give 91, x and
    // y give xy. The third slot has no piece and stays as it was.
    SplitCsvLine("1,y", got);
    QCOMPARE(got, (QStringList{"91", "xy", "kept"}));
}

void tst_mylib::createFolderLevels() {
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // The last level is made only when the path ends with a separator.
    QVERIFY(CreateFolderLevels(root + "/Lib/Data/"));
    QVERIFY(QFileInfo(root + "/Lib/Data").isDir());
    // A second call makes nothing new and so returns false.
    QVERIFY(!CreateFolderLevels(root + "/Lib/Data/"));
    // True although Data is not made: creating Lib2 alone is enough.
    QVERIFY(CreateFolderLevels(root + "/Lib2/Data"));
    QVERIFY(QFileInfo(root + "/Lib2").isDir());
    QVERIFY(!QFileInfo::exists(root + "/Lib2/Data"));
    // A path written with backslashes names the same levels.
    QVERIFY(CreateFolderLevels(root + "\\Lib3\\Data\\"));
    QVERIFY(QFileInfo(root + "/Lib3/Data").isDir());
    QVERIFY(!CreateFolderLevels(root + "/Lib3\\Data/"));
    // A level that cannot be made is passed over without an error.
    QFile blocker(root + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // False here means the same as for levels that already exist, so a caller cannot tell a
    // failure from it.
    QVERIFY(!CreateFolderLevels(root + "/file/sub/"));
    QVERIFY(!CreateFolderLevels(QString()));
}

void tst_mylib::isbnKey_data() {
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<QString>("key");
    QTest::newRow("13 digits, length 12") << "9784003101018" << 12 << "978400310101";
    QTest::newRow("13 digits, length 13") << "9784003101018" << 13 << "9784003101018";
    QTest::newRow("12 digits, length 12") << "978400310101" << 12 << "978400310101";
    QTest::newRow("12 digits, length 13") << "978400310101" << 13 << "978400310101";
    QTest::newRow("ISBN-10, length 12") << "4003101014" << 12 << "4003101014";
    // Only a text of exactly 13 characters is shortened. This one has 15 and stays whole, hyphens
    // included.
    QTest::newRow("hyphenated, length 12") << "978-4-00-310101" << 12 << "978-4-00-310101";
    // The characters are not checked to be digits; the length alone decides.
    QTest::newRow("13 other characters") << "ABCDEFGHIJKLM" << 12 << "ABCDEFGHIJKL";
    QTest::newRow("empty, length 12") << "" << 12 << "";
    QTest::newRow("empty, length 13") << "" << 13 << "";
}

void tst_mylib::isbnKey() {
    QFETCH(QString, isbn);
    QFETCH(int, keyLength);
    QFETCH(QString, key);
    // The leading colons are needed because the test method of the same name hides the free
    // function inside the class.
    QCOMPARE(::isbnKey(isbn, keyLength), key);
}

QTEST_GUILESS_MAIN(tst_mylib)
#include "tst_mylib.moc"
