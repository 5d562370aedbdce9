// The window "蔵書点検": starts a stocktaking (its day, and optionally some
// storage locations or NDC ranges) or continues the open one, takes the
// reader's scans of book labels (each recorded at once, with its own sound
// and message; the exceptions listed aside) and a handheld scanner's file,
// shows the figures live and the missing books, prints and exports them,
// closes the stocktaking with its figures and the lost marks, and reopens
// one closed by mistake the same day. Created once per run and shown
// modally from the main window.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <optional>

#include "core/Stocktaking.h"

class DeskServices;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace ui {
class ResultGrid;
}

class TTenken : public QDialog {
    Q_OBJECT
public:
    explicit TTenken(DeskServices& desk, QWidget* parent = nullptr);

    QLabel* LabelState;       // the open stocktaking, or none
    QGroupBox* GroupStart;    // 点検の開始
    QDateEdit* DateEdit1;     // 点検日
    QListWidget* ListHkn;     // 保管場所 (checkable)
    QLineEdit* EditNdc;       // NDCの範囲
    QPushButton* BtnStart;    // 点検開始
    QPushButton* BtnReopen;   // 点検再開
    QLineEdit* Edit1;         // the scan box
    QLabel* LabelBook;        // the book of the last scan: title and call number
    QLabel* LabelMessage;     // what the last scan was
    QLabel* LabelTarget;      // 対象冊数
    QLabel* LabelChecked;     // 点検済み
    QLabel* LabelOnLoan;      // 貸出中
    QLabel* LabelMissing;     // 不明
    QLabel* LabelOutside;     // 点検外の読み取り
    QListWidget* ListAside;   // the scans that were not a new book of the scope
    ui::ResultGrid* DBGrid1;  // 不明図書
    QPushButton* BtnFile;     // ファイル読込
    QPushButton* BtnList;     // 不明図書表示
    QPushButton* BtnPrint;    // 不明図書一覧印刷
    QPushButton* BtnExcel;    // エクセル出力
    QPushButton* BtnHistory;  // 点検の記録
    QPushButton* BtnClose;    // 点検終了
    QPushButton* BitBtn1;     // 閉じる(&C)

    // Handlers, guarded where their signals are connected.
    void BtnStartClick();
    void BtnReopenClick();
    void Edit1KeyPress();
    void BtnFileClick();
    void BtnListClick();
    void BtnPrintClick();
    void BtnExcelClick();
    void BtnCloseClick();
    void BtnHistoryClick();
    // Reads the figures again (other desks scan too); every few seconds
    // while the window is open.
    void refreshCounts();

    const std::optional<core::StocktakingRecord>& current() const { return open_; }
    const core::StocktakingCounts& counts() const { return counts_; }

    // Where a scanner's file comes from (a file dialog in the program; a
    // test names its file) and how the export reaches the spreadsheet
    // program.
    std::function<QString(QWidget* parent)> chooseFile;
    std::function<bool(const QString& file)> openSpreadsheet;

    // The messages of the scans, as the window shows them.
    static QString messageOf(const core::StocktakingScan& scan);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void readState();
    void showState();
    void showCounts();
    void fillLocations();
    void noteAside(const core::StocktakingScan& scan, const QString& message);
    QString scopeName(const core::StocktakingScope& scope) const;

    DeskServices& desk_;
    core::Stocktaking stocktaking_;
    std::optional<core::StocktakingRecord> open_;
    std::optional<core::StocktakingRecord> reopenable_;
    std::optional<core::StocktakingRecord> listed_;  // whose missing books the list buttons show
    core::StocktakingCounts counts_;
    QTimer refresh_;
};
