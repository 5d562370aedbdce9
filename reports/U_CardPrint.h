// The window "カード・ラベル印刷": user cards or book labels for a range of
// numbers, a class, or the rows just imported, on a chosen A4 label sheet
// with its margins, shown in the desk's preview (印刷, PDF保存).
#pragma once

#include <QDialog>
#include <QStringList>
#include <QVector>

#include "reports/CardLabels.h"

class DeskServices;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TCardPrint : public QDialog {
    Q_OBJECT
public:
    explicit TCardPrint(DeskServices& desk, QWidget* parent = nullptr);

    QRadioButton* Cards;       // 利用者カード
    QRadioButton* Labels;      // 図書ラベル
    QRadioButton* ByRange;     // 番号の範囲
    QLineEdit* FromBox;
    QLineEdit* ToBox;
    QRadioButton* ByClass;     // 所属 (cards)
    QComboBox* ClassBox;
    QRadioButton* ByImported;  // 取り込んだ行
    QComboBox* SheetBox;       // the sheets of reports::labelSheets()
    QDoubleSpinBox* TopBox;
    QDoubleSpinBox* BottomBox;
    QDoubleSpinBox* LeftBox;
    QDoubleSpinBox* RightBox;
    QPushButton* PreviewButton;  // プレビュー
    QPushButton* CloseButton;

    // The rows just imported: fixed numbers or book numbers.
    void setImported(bool users, const QStringList& keys);
    void PreviewClick();
    // The sheet as chosen, margins included.
    reports::LabelSheet sheet() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void sheetChosen();
    void kindChanged();

    DeskServices& desk_;
    bool importedUsers_ = false;
    QStringList imported_;
};
