// The circulation window "貸出・返却": the header panel (close button, daily
// report buttons, guide link, lending date and due date) and the tab control
// with the tabs 貸出, 返却, 予約 and 予約状況. The window is created once per
// run and shown modally, maximised, from the main window. It owns the
// working values the tabs share and the options it reads at opening and
// stores at closing; it wires the tabs' signals and does all the tab
// switching, so no tab knows the window.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

#include "core/Circulation.h"
#include "core/ListSort.h"
#include "core/WorkValues.h"
#include "core/Records.h"
#include "ui/DateBox.h"

class DeskServices;
class TFgyoumu1_W2;
class TName_Search;
class Tkakunin;
class TSetRenge1;
class LendingTab;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class ReservationStatusTab;
class ReservationTab;
class ReturnsTab;
namespace ui {
class ClickLabel;
class MessageStrip;
}

class TFgyoumu1 : public QDialog {
    Q_OBJECT
public:
    explicit TFgyoumu1(DeskServices& desk, QWidget* parent = nullptr);

    // The windows the tabs show: the confirmation, the name search and the
    // reservation notice (created by the composition root after this one).
    void setDialogs(Tkakunin* confirmation, TName_Search* nameSearch, TFgyoumu1_W2* notice, TSetRenge1* range);

    // Indexes of the tabs of PageControl1.
    enum Tab { TabLending = 0, TabReturns = 1, TabReservation = 2, TabReservationStatus = 3 };

    // The guide about lending, returns and reservations (Panel12): the web
    // address of the workstation settings when one is set, otherwise the
    // PDF installed beside the program, which opens with no network.
    QString guideFile;
    QUrl guideUrl();
    // How Panel12 opens the guide: QDesktopServices::openUrl in the program;
    // a test replaces it so that no browser starts.
    std::function<bool(const QUrl&)> openUrl;

    // ---- What the tabs use -------------------------------------------------

    // The desk (data module, clock, modal seam, settings).
    DeskServices& desk() { return desk_; }
    // The working values of the window, reset at every opening.
    WorkValues& work() { return work_; }
    // The lending date (DateEdit1) and the due date (DateEdit2) as they stand
    // now; both are read when a lending is committed.
    QDate lendingDate() const;
    QDate dueDate() const;
    // Why the dates shown cannot be lent with (a lending date after today,
    // a due date before the lending date); empty when they can.
    QString datesRefusal() const;
    // Puts the focus into the scan box of the tab shown (the user box, or
    // the book box while a user is shown; the returns tab's book box; the
    // first entry box of a reservation tab).
    void focusScanBox();

    LendingTab* lendingTab() const { return TabSheet1; }
    ReturnsTab* returnsTab() const { return TabSheet2; }
    ReservationTab* reservationTab() const { return TabSheet3; }
    ReservationStatusTab* reservationStatusTab() const { return TabSheet4; }

    // The outstanding loans of one user (NAME_ID), shown by DBGrid3
    // (lending tab) and DBGrid4 (returns tab) alike; returns the number of
    // loans listed. closeOutstandingLoans empties both grids.
    int openOutstandingLoans(const QString& nameId);
    void closeOutstandingLoans();

    // Selects a tab from code and runs PageControl1Change, as the control
    // words "RETURN" and "LENDING" do. Selecting a tab by hand runs it too.
    void selectTab(int index);
    int currentTab() const;
    // The box the reader's next scan belongs in on the current tab.
    QWidget* scanBox() const;

    // ---- Handlers --------------------------------------------------------
    void FormShow();
    void FormClose();
    void PageControl1Change();
    void Panel12Click();
    void Label6DblClick();
    void DateEdit1Entered();
    void DateEdit2Entered();
    // The loan period of the borrower shown (his group's, or the desk's
    // when none is shown): a due date the window computed follows it; one
    // set by hand or fixed stays.
    void showDueFor(int loanPeriod);

    // ---- Controls (object names as in the system) --------------------------
    QWidget* Panel1;
    QPushButton* BitBtn1;
    QPushButton* Button3;  // 貸出日報印刷 (daily lending list)
    QPushButton* Button4;  // 返却日報印刷 (daily return list)
    ui::ClickLabel* Panel12;
    QLabel* Label5;
    ui::DateBox* DateEdit1;
    ui::ClickLabel* Label6;
    ui::DateBox* DateEdit2;
    QLabel* Label53;
    QLabel* Label55 = nullptr;  // "（手入力）" beside the dates while the librarian set them
    QLabel* Label54;
    // The confirmations and refusals of the counter (ui::MessageStrip).
    ui::MessageStrip* Strip;
    QTabWidget* PageControl1;
    LendingTab* TabSheet1;
    ReturnsTab* TabSheet2;
    ReservationTab* TabSheet3;
    ReservationStatusTab* TabSheet4;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Every way of closing (BitBtn1, the close box) ends here.
    void done(int result) override;

private:
    void showFixedDue(bool fixed);
    // The dates in red with "（手入力）" while they are not the desk's own.
    void showDateState();
    // Runs a handler inside the guard (the one place a handler is guarded).
    void guarded(const std::function<void()>& handler);
    // The tab switches the control barcodes ask for.
    void returnsRequested();
    void switchTo(int index);
    void lendingRequested();

    DeskServices& desk_;
    core::Circulation circulation_;
    WorkValues work_;
    // The column-title sort of the reservation list: shared by both
    // reservation tabs and kept for the window's life, which is the run's.
    core::ListSort reservationSort_;
    bool open_ = false;          // between FormShow and FormClose
    // The day the window set the lending and due dates for. A window left
    // open over midnight moves the dates the librarian did not set by hand
    // to the new day before the next key of a scan is handled.
    QDate datesDay_;
    void followTheDay();
    // The due date of a loan made on `from` for `period` days, moved to the
    // next open day of the library's calendar, shown in DateEdit2.
    void setComputedDue(const QDate& from, int period);
    // "返却日が休館日です。" for a due date set by hand on a closed day.
    void warnIfClosed(const QDate& due);
    QDate computedDue_;  // the due date the window computed last
    int duePeriod_ = 0;  // the loan period it was computed for
    TSetRenge1* range_ = nullptr;  // the date range of the daily lists
};
