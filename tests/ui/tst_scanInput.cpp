// The reader's input path on its own: a working window with one box, and a
// window opened over it through the modal seam. A burst ending in Enter is
// one scan; the same keys typed at a person's pace stay a person's.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "circulation/ScanReader.h"
#include "ui/MessageStrip.h"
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

// The keys of a keyboard-mode reader as the window system gives them, with
// its time stamps: Shift pressed around each capital (or Caps Lock once
// before the scan), and the same key pressed again within a millisecond
// flagged as a key held down.
struct Keys {
    enum Case { ShiftAround, CapsLock };
    QWidget* box;  // where the keyboard is when no window has the focus
    quint64 at = 1000000;
    QWidget* to() const { return QApplication::focusWidget() ? QApplication::focusWidget() : box; }
    void send(QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text, bool repeat = false) {
        QKeyEvent e(type, key, mods, text, repeat);
        e.setTimestamp(at);
        QApplication::sendEvent(to(), &e);
    }
    void scan(const QString& text, int charGapMs, Case letters = ShiftAround) {
        if (letters == CapsLock) {
            send(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier, QString());
            send(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier, QString());
        }
        QChar last;
        for (const QChar c : text) {
            const bool shift = c.isUpper() && letters == ShiftAround;
            const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
            const int key = c.toUpper().unicode();
            const bool repeat = charGapMs == 0 && c == last;
            if (shift) send(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString());
            send(QEvent::KeyPress, key, mods, QString(c), repeat);
            send(QEvent::KeyRelease, key, mods, QString(c), repeat);
            if (shift) send(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, QString());
            last = c;
            at += quint64(charGapMs);
        }
        send(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        send(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        at += 200;
    }
    void key(int key) {
        at += 500;
        send(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        send(QEvent::KeyRelease, key, Qt::NoModifier, QString());
        at += 200;
    }
};

// The desk window with the counter's message strip.
struct StripBench : Bench {
    ui::MessageStrip* strip = new ui::MessageStrip(&desk);
    StripBench() {
        strip->setGeometry(0, 40, 400, 52);
        strip->show();
        modal.setStrip(&desk, strip);
        desk.activateWindow();
        box->setFocus();
    }
};

}  // namespace

class tst_scanInput : public QObject {
    Q_OBJECT
private slots:
    void burstIsOneScanThatWaits();
    void personTypingStaysWhereItIsTyped();
    void scanOverARefusalIsRefused();
    void wholeScanOverAStripRefusal_data();
    void wholeScanOverAStripRefusal();
    void scanClosesAStripConfirmation();
    void functionKeysOverAStripRefusal();
    void nothingUnderAWaitingWindowActs();
    void scanAwayFromTheScanBox_data();
    void scanAwayFromTheScanBox();
};

namespace {

// A control that takes the keyboard but is no entry box (a date box, a
// grid): what reaches it.
struct KeyCatcher : QWidget {
    QString typed;
    explicit KeyCatcher(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    void keyPressEvent(QKeyEvent* e) override { typed += e->key() == Qt::Key_Return ? QStringLiteral("⏎") : e->text(); }
};

}  // namespace

void tst_scanInput::scanAwayFromTheScanBox_data() {
    QTest::addColumn<bool>("scanBox");
    QTest::addColumn<int>("charGapMs");
    QTest::newRow("scan box, 2 ms") << true << 2;
    QTest::newRow("scan box, back to back") << true << 0;
    QTest::newRow("no scan box") << false << 2;
}

// The librarian clicked a control that is no entry box (a date box) and
// the desk is idle: a scan read now goes to the window's scan box, whole,
// and the focus with it; a person's typing there stays the control's. A
// window without a scan box keeps every key where it is typed.
void tst_scanInput::scanAwayFromTheScanBox() {
    QFETCH(bool, scanBox);
    QFETCH(int, charGapMs);
    Bench b;
    if (!scanBox) b.input.removeHomeBox(&b.desk);
    auto* control = new KeyCatcher(&b.desk);
    control->show();
    control->setFocus();
    QVERIFY(b.input.idle());
    Keys k{control};
    k.scan(QStringLiteral("0000123"), charGapMs);
    QTRY_VERIFY(b.input.idle());
    if (scanBox) {
        QCOMPARE(b.entered, QStringList{QStringLiteral("0000123")});
        QCOMPARE(control->typed, QString());
        QCOMPARE(b.desk.focusWidget(), b.box);
    } else {
        QVERIFY(b.entered.isEmpty());
        QCOMPARE(control->typed, QStringLiteral("0000123⏎"));
    }

    // A person's keys, 120 ms apart, and Enter.
    control->setFocus();
    control->typed.clear();
    for (const QChar c : QStringLiteral("24")) {
        k.at += 120;
        QKeyEvent e(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        e.setTimestamp(k.at);
        QApplication::sendEvent(control, &e);
        QTest::qWait(120);
    }
    k.key(Qt::Key_Return);
    QCOMPARE(control->typed, QStringLiteral("24⏎"));
    QCOMPARE(b.entered.size(), scanBox ? 1 : 0);
    QVERIFY(b.input.idle());
}

// A notice or a question does not block the desk window (the window system
// would lose the reader's keys sent to it meanwhile): a scan sent to the
// desk's box while it is open waits and is typed there once it has closed,
// whole; a person's key, Enter and click aimed at the desk window do
// nothing there.
void tst_scanInput::nothingUnderAWaitingWindowActs() {
    Bench b;
    auto* button = new QPushButton(QStringLiteral("F1"), &b.desk);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, button, [&] { ++clicks; });
    Over over(600);
    quint64 at = 5000000;
    auto press = [&](QWidget* to, int key, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        e.setTimestamp(at);
        QApplication::sendEvent(to, &e);
    };
    QTimer::singleShot(50, &over, [&] {
        QVERIFY(!over.isModal());
        QCOMPARE(ui::windowOnTop(), static_cast<QWidget*>(&over));
        for (const QChar c : QStringLiteral("0001234")) {
            press(b.box, c.unicode(), QString(c));
            at += 2;
        }
        press(b.box, Qt::Key_Return, QStringLiteral("\r"));
    });
    QTimer::singleShot(250, &over, [&] {
        at += 500;
        press(b.box, Qt::Key_7, QStringLiteral("7"));
        at += 500;
        press(b.box, Qt::Key_Return, QStringLiteral("\r"));
        QTest::mouseClick(button, Qt::LeftButton);
    });
    b.modal.exec(&over, ui::ScanRule::Waits);
    QTRY_COMPARE(b.entered, QStringList{QStringLiteral("0001234")});
    QCOMPARE(clicks, 0);
    QCOMPARE(b.box->text(), QString());
    QVERIFY(over.entered.isEmpty());
    QVERIFY(b.input.idle());
    // Closed, the desk window acts again.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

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

void tst_scanInput::wholeScanOverAStripRefusal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("charGapMs");
    QTest::addColumn<int>("letters");
    QTest::newRow("control word, Shift around capitals, 2 ms") << QStringLiteral("ACTION") << 2 << int(Keys::ShiftAround);
    QTest::newRow("control word, Shift around capitals, back to back") << QStringLiteral("CANCEL") << 0 << int(Keys::ShiftAround);
    QTest::newRow("control word after Caps Lock") << QStringLiteral("RETURN") << 2 << int(Keys::CapsLock);
    QTest::newRow("label with repeated digits, back to back") << QStringLiteral("0000013") << 0 << int(Keys::ShiftAround);
    QTest::newRow("label, 8 ms") << QStringLiteral("1234564") << 8 << int(Keys::ShiftAround);
}

// Over a refusal in the strip a whole scan (modifiers, repeated keys and
// all) is refused and typed nowhere; the refusal stays until Enter alone,
// and then the same scan is typed into the box whole.
void tst_scanInput::wholeScanOverAStripRefusal() {
    QFETCH(QString, text);
    QFETCH(int, charGapMs);
    QFETCH(int, letters);
    StripBench b;
    Keys k{b.box};
    b.modal.info(b.box, QStringLiteral("この本は現在、貸出中です。"));
    QVERIFY(b.strip->refusing());
    QVERIFY(!b.input.idle());

    k.scan(text, charGapMs, Keys::Case(letters));
    QCOMPARE(b.refused, QStringList{text});
    QCOMPARE(b.box->text(), QString());
    QVERIFY(b.entered.isEmpty());
    QVERIFY(b.strip->refusing());
    QCOMPARE(b.strip->text(), QStringLiteral("この本は現在、貸出中です。"));

    k.key(Qt::Key_Return);
    QVERIFY(!b.strip->showing());
    QVERIFY(b.entered.isEmpty());  // Enter alone closed the refusal, nothing more
    QVERIFY(b.input.idle());

    k.scan(text, charGapMs, Keys::Case(letters));
    QCOMPARE(b.entered, QStringList{text});
    QCOMPARE(b.refused.size(), 1);
}

// A confirmation in the strip goes with the next scan, which is handled.
void tst_scanInput::scanClosesAStripConfirmation() {
    StripBench b;
    Keys k{b.box};
    b.modal.success(b.box, QStringLiteral("予約が完了しました。"));
    QVERIFY(b.strip->showing());
    QVERIFY(!b.strip->refusing());
    QVERIFY(b.input.idle());  // nothing stands in the way of a scan
    k.scan(QStringLiteral("100016"), 2);
    QCOMPARE(b.entered, QStringList{QStringLiteral("100016")});
    QVERIFY(!b.strip->showing());
    QVERIFY(b.refused.isEmpty());

    // Enter alone takes a confirmation away too, and goes nowhere else.
    b.modal.success(b.box, QStringLiteral("予約が完了しました。"));
    k.key(Qt::Key_Return);
    QVERIFY(!b.strip->showing());
    QCOMPARE(b.entered.size(), 1);
}

// F1 or F2 while a refusal stands does nothing and is refused aloud; Esc
// and OK close the refusal as they closed a box.
void tst_scanInput::functionKeysOverAStripRefusal() {
    StripBench b;
    Keys k{b.box};
    int f1 = 0;
    struct Count : QObject {
        int* n;
        explicit Count(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) ++*n;
            return false;
        }
    } count(&f1);
    b.box->installEventFilter(&count);
    b.modal.info(b.box, QStringLiteral("貸出数がオーバーしています。"));
    k.key(Qt::Key_F1);
    QCOMPARE(f1, 0);
    QCOMPARE(b.refused.size(), 1);
    QVERIFY(b.strip->refusing());
    k.key(Qt::Key_Escape);
    QVERIFY(!b.strip->showing());
    k.key(Qt::Key_F1);
    QCOMPARE(f1, 1);  // no refusal: F1 is the box's again

    b.modal.info(b.box, QStringLiteral("貸出数がオーバーしています。"));
    auto* ok = b.strip->findChild<QPushButton*>(QStringLiteral("MessageStripOk"));
    QVERIFY(ok && ok->isVisible());
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!b.strip->showing());
    QVERIFY(b.input.idle());
}

QTEST_MAIN(tst_scanInput)
#include "tst_scanInput.moc"
