// The window "データ取り込み": a school's catalogue (図書) or roster (利用者)
// read from a CSV file (UTF-8 or Shift_JIS, detected, with a choice to
// override), its headers matched to the desk's fields (the librarian's
// changes kept per desk), a preview of the first rows and the check of
// every row before anything is written; then every accepted row in one
// write (追加のみ, 更新する, or 新年度の名簿 with the leavers and their
// books listed first). Opened from the main window behind the master
// code, as 初期設定 is.
#pragma once

#include <QDialog>
#include <QStringList>

#include "core/Imports.h"

class DeskServices;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TCardPrint;

class TImport : public QDialog {
    Q_OBJECT
public:
    explicit TImport(DeskServices& desk, QWidget* parent = nullptr);
    ~TImport() override;

    QRadioButton* KindBooks;    // 図書
    QRadioButton* KindUsers;    // 利用者
    QLineEdit* FileBox;         // the file read (read-only)
    QPushButton* OpenButton;    // ファイルを開く…
    QComboBox* EncodingBox;     // 自動判定, UTF-8, Shift_JIS (CP932)
    QLabel* EncodingLabel;      // the encoding read
    QRadioButton* ModeAdd;      // 追加のみ
    QRadioButton* ModeUpdate;   // 更新する
    QRadioButton* ModeNewYear;  // 新年度の名簿 (利用者 only)
    QTableWidget* MappingGrid;  // 見出し | 取り込む項目 (a choice per header)
    QTableWidget* PreviewGrid;  // the first rows as the file has them
    QTableWidget* ProblemGrid;  // 行 | 理由; after 新年度, the leavers holding books first
    QLabel* Summary;
    QProgressBar* Progress;
    QPushButton* SaveProblems;  // 問題の行を保存…
    QPushButton* ImportButton;  // 取り込み実行
    QPushButton* CardsButton;   // カード・ラベル印刷
    QPushButton* CloseButton;   // 閉じる(&C)

    // Reads the file (as 開く does after its dialog); false when it cannot.
    bool openFile(const QString& path);
    // Writes the rows refused and flagged, for correction; false on failure.
    bool saveProblems(const QString& path);
    void ImportClick();
    void CardsClick();

    core::import::Kind kind() const;
    core::import::Mode mode() const;
    const core::import::Check& checked() const { return check_; }
    const core::ImportResult& lastResult() const { return result_; }
    TCardPrint* cardPrint() const { return cards_; }

private:
    void OpenClick();
    void SaveProblemsClick();
    void kindChanged();
    void decodeAndRead();
    void fillMapping();
    void mappingChosen(int row, const QString& key);
    void recheck();
    void showProblems();

    DeskServices& desk_;
    TCardPrint* cards_;
    QString path_;
    QByteArray bytes_;
    QStringList header_;
    QVector<core::import::Record> data_;
    core::import::Choices choices_;
    QMap<QString, int> columns_;
    core::import::Check check_;
    core::ImportResult result_;
    bool filling_ = false;
};
