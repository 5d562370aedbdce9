// The reader's input path on its own: a working window with one box, and a
// window opened over it through the modal seam. A burst ending in Enter is
// one scan; the same keys typed at a person's pace stay a person's.
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "circulation/ScanReader.h"
#include "ui/Modal.h"
#include "ui/ScanInput.h"

namespace {

struct Bench {
    ui::ScanInput input;
    ui::Modal modal;
    QDialog desk;
    QLineEdit* box;
    QStringList entered;  // what the desk's box held at each Enter
    QStringList refused;

    Bench() {
        input.install();
        modal.setScanInput(&input);
        input.refused = [this](const QString& t) { refused << t; };
        box = new QLineEdit(&desk);
        box->setObjectName(QStringLiteral("box"));
        QObject::connect(box, &QLineEdit::returnPressed, box, [this] {
            entered << box->text();
            box->clear();
        });
        desk.show();
        box->setFocus();
        input.setHomeBox(&desk, [this] { return box; });
    }
};

// A window over the desk with a box of its own; closed after ms.
struct Over : QDialog {
    QLineEdit* edit = new QLineEdit(this);
    QStringList entered;
    explicit Over(int ms) {
        setObjectName(QStringLiteral("over"));
        connect(edit, &QLineEdit::returnPressed, this, [this] { entered << edit->text(); });
        QTimer::singleShot(ms, this, &QDialog::reject);
    }
};

}  // namespace

class tst_scanInput : public QObject {
    Q_OBJECT
private slots:
    void burstIsOneScanThatWaits();
    void personTypingStaysWhereItIsTyped();
    void scanOverARefusalIsRefused();
};

// Read over a window that keeps scans waiting, the scan is typed into the
// desk's box once the window has closed, whole.
void tst_scanInput::burstIsOneScanThatWaits() {
    Bench b;
    ScanReader reader(&b.desk);
    Over over(300);
    QTimer::singleShot(50, &over, [&] { reader.read({QStringLiteral("0001234")}, 0, 3); });
    b.modal.exec(&over, ui::ScanRule::Waits);
    QTRY_COMPARE(b.entered, QStringList{QStringLiteral("0001234")});
    QVERIFY(over.entered.isEmpty());
    QCOMPARE(over.edit->text(), QString());
    QVERIFY(b.input.idle());
}

// The same keys a person types, 120 ms apart, go into the box they were
// typed in, and Enter is theirs.
void tst_scanInput::personTypingStaysWhereItIsTyped() {
    Bench b;
    ScanReader reader(&b.desk);
    Over over(1500);
    QTimer::singleShot(50, &over, [&] { reader.read({QStringLiteral("12")}, 0, 120); });
    b.modal.exec(&over, ui::ScanRule::Waits);
    QCOMPARE(over.entered, QStringList{QStringLiteral("12")});
    QVERIFY(b.entered.isEmpty());
    QVERIFY(b.input.idle());

    // While the desk is idle, a person's keys go straight to the box.
    QTest::keyClick(b.box, Qt::Key_5);
    QCOMPARE(b.box->text(), QStringLiteral("5"));
}

// Over a refusal the scan is refused and typed nowhere; Enter alone still
// closes it.
void tst_scanInput::scanOverARefusalIsRefused() {
    Bench b;
    ScanReader reader(&b.desk);
    Over over(400);
    QTimer::singleShot(50, &over, [&] { reader.read({QStringLiteral("ABC-9")}, 0, 2); });
    b.modal.exec(&over, ui::ScanRule::Refused);
    QCOMPARE(b.refused, QStringList{QStringLiteral("ABC-9")});
    QVERIFY(over.entered.isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(b.entered.isEmpty());
    QVERIFY(b.input.idle());
}

QTEST_MAIN(tst_scanInput)
#include "tst_scanInput.moc"
