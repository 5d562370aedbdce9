// The header's date boxes (the lending date and the due date). The barcode
// reader types into whatever has the focus, so a date box must never hold
// it by accident: it is reached by a mouse click only, and focus that comes
// to it any other way (Tab, a window or message box closing, the window
// activated again) is handed on through strayFocus; while a click leaves
// the focus here, a scan still goes to the scan box (ui::ScanInput). A date is typed whole
// ("2027/01/08", "2027-1-8", "20270108", or "1/8" in the year shown) and
// taken on Enter or when the box is left, so the year typed is kept;
// the calendar and the arrow keys work as usual.
#pragma once

#include <QDate>
#include <QDateEdit>

class QValidator;

namespace ui {

class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    // The date the librarian entered replaces the one shown before it;
    // restore() puts that one back (a refused entry).
    QDate before() const { return before_; }
    void restore();

    // Reads a date as typed: y/M/d with "/", "-" or "." (a two-digit year
    // is 20yy), yyyyMMdd, or M/d in the year `year`. Invalid when it is none.
    static QDate parse(const QString& typed, int year);

signals:
    // The librarian changed the date: typed and confirmed, picked on the
    // calendar or stepped with the arrow keys or the wheel.
    void entered();
    // Typed characters that make no date (the box shows its date again).
    void notADate(const QString& typed);
    // The focus came by anything but a click: hand it to a scan box.
    void strayFocus();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void showTyped();
    void commitTyped();
    void changed();

    QString typed_;     // characters typed since the last date was taken
    QDate before_;      // the date before the entry being made
    const QValidator* validator_ = nullptr;  // the editor's, while a date is typed
    bool restoring_ = false;
    bool committing_ = false;  // a typed date is being taken
};

}  // namespace ui
