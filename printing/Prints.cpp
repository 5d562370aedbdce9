#include "printing/Prints.h"

#include <QDir>
#include <QStandardPaths>

#include "app/Desk.h"
#include "printing/ControlSheet.h"
#include "printing/NoticeReports.h"
#include "printing/Preview.h"
#include "ui/Guard.h"

namespace printing {

void preview(Desk& desk, QWidget* parent, const report::Report& report) {
    // The save dialog proposes the documents folder and a name made of the
    // report's title and the day.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString file = QDir(folder).filePath(report.title.trimmed() + QLatin1Char('_') +
                                               desk.clock.today().toString(QStringLiteral("yyyyMMdd")) +
                                               QStringLiteral(".pdf"));
    TPreview window(desk.modal, report, file, parent);
    desk.modal.exec(&window);
}

void printControlSheet(Desk& desk, QWidget* parent) { preview(desk, parent, controlSheet()); }

void printReserverList(Desk& desk, QWidget* parent, const store::Rows& rows, int current) {
    preview(desk, parent, reserverList(rows, current, desk.settings.userScheme));
}

void printReservationNotice(Desk& desk, QWidget* parent, const store::Row* row, bool printTitle) {
    if (!row) return;
    preview(desk, parent, reservationNotice(*row, desk.settings.userScheme, printTitle));
}

}  // namespace printing
