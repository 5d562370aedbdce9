// The tab "取り置き" of the circulation window: the copies on the hold shelf
// with their pupil, class, title, since and deadline, the expired holds in
// red; 次の予約者へ passes the selected hold to the next pupil waiting
// (with a new deadline and the slip), 取り置き解除 releases the copy when
// nobody waits; the slip of the selected hold, or of every hold of its
// class still waiting for its pupil at once (an expired hold's slip is
// printed alone, when the librarian chooses it).
#pragma once

#include <QVector>
#include <QWidget>

#include "core/HoldShelf.h"

class DeskServices;
class QLabel;
class QPushButton;
class QTableWidget;

class HoldShelfTab : public QWidget {
    Q_OBJECT
public:
    explicit HoldShelfTab(DeskServices& desk, QWidget* parent = nullptr);

    // The tab has been selected: the shelf as it is now.
    void openList();
    const QVector<core::Hold>& holds() const { return holds_; }

    // Handlers, guarded where their signals are connected.
    void PassOnClick();     // 次の予約者へ
    void ReleaseClick();    // 取り置き解除
    void SlipClick();       // 取り置き票の印刷
    void ClassSlipsClick(); // クラスの取り置き票

private:
    const core::Hold* selected() const;
    void selectBook(qint64 bookId);

    DeskServices& desk_;
    QVector<core::Hold> holds_;

    QLabel* HoldCount;
    QTableWidget* HoldGrid;
    QPushButton* PassOnButton;
    QPushButton* ReleaseButton;
    QPushButton* SlipButton;
    QPushButton* ClassSlipsButton;
    QPushButton* RefreshButton;
};
