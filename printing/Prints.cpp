#include "printing/Prints.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include "ui/DeskServices.h"
#include "ui/ExportGridToExcel.h"
#include "printing/ControlSheet.h"
#include "printing/ListReports.h"
#include "printing/NoticeReports.h"
#include "printing/Preview.h"
#include "printing/U_SetRenge1.h"
#include "ui/Guard.h"
#include "ui/ResultGrid.h"

namespace printing {

namespace {

// The wait cursor from its creation until release or the end of the scope.
struct WaitCursor {
    bool on = true;
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void release() {
        if (on) QApplication::restoreOverrideCursor();
        on = false;
    }
    ~WaitCursor() { release(); }
};

}  // namespace

void preview(DeskServices& desk, QWidget* parent, const report::Report& report,
             const std::function<void()>& printedOrSaved) {
    // The save dialog proposes the desk's export folder (保存先フォルダ, else
    // the documents folder) and a name made of the report's title and the day.
    const QString file = QDir(desk.exportFolder()).filePath(report.title.trimmed() + QLatin1Char('_') +
                                               desk.clock.today().toString(QStringLiteral("yyyyMMdd")) +
                                               QStringLiteral(".pdf"));
    TPreview window(desk.modal, report, file, parent);
    if (printedOrSaved) QObject::connect(&window, &TPreview::printedOrSaved, &window, printedOrSaved);
    desk.modal.exec(&window, ui::ScanRule::Waits);  // scans wait for the scan box
}

// The name of the school or library (Head.meisyou) that heads the lists.
static QString libraryName(DeskServices& desk) { return desk.library->settingsRecord().text(QStringLiteral("meisyou")); }

void printControlSheet(DeskServices& desk, QWidget* parent) { preview(desk, parent, controlSheet()); }

void printReserverList(DeskServices& desk, QWidget* parent, const core::Rows& rows, int current) {
    preview(desk, parent, reserverList(rows, current, desk.settings.userScheme));
}

void printReservationNotice(DeskServices& desk, QWidget* parent, const core::Row* row, bool printTitle) {
    if (!row) return;
    preview(desk, parent, reservationNotice(*row, desk.settings.userScheme, printTitle));
}

void printDailyList(DeskServices& desk, TSetRenge1& range, QWidget* parent, core::DailyKind kind) {
    if (desk.modal.exec(&range) != QDialog::Accepted) return;
    // The range dialog leaves the screen before the list is read, and the
    // wait cursor shows while a long list is prepared.
    range.hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    WaitCursor wait;
    const bool lending = kind == core::DailyKind::Lending;
    DailyListTexts texts;
    texts.memo_title = lending ? QStringLiteral("貸出図書一覧表 ") : QStringLiteral("返却図書一覧表 ");
    texts.memo_hani = (lending ? QStringLiteral("貸出期日 ") : QStringLiteral("返却期日 ")) + range.startText() +
                      QStringLiteral(" ～ ") + range.endText();
    // Everything is read before the preview opens: a database error shows
    // its box and no half-built list.
    report::Report report;
    const bool read = ui::guard(desk.modal, parent, [&] {
        const core::DailyList list = desk.library->dailyLists().read(kind, range.startDate(), range.endDate());
        texts.kashidashinin = QStringLiteral("利用者人数 ") + list.people;
        texts.meisyou = libraryName(desk);
        report = dailyList(list.rows, texts);
    });
    wait.release();
    if (read) preview(desk, parent, report);
}

void printReservationList(DeskServices& desk, QWidget* parent, const ui::ResultGrid& grid) {
    QVector<core::Row> shown;
    for (int r = 0; r < grid.rowCount(); ++r)
        if (grid.isRowShown(r)) shown << grid.rows().at(r);
    report::Report report;
    const bool read = ui::guard(desk.modal, parent, [&] {
        report = reservationList(shown, libraryName(desk));
    });
    if (read) preview(desk, parent, report);
}

}  // namespace printing
