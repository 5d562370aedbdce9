// Small widget helpers that several windows share.
#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace ui {

// A label carrying its control name (empty: no name), so tests find it.
QLabel* namedLabel(QWidget* parent, const QString& name, const QString& text);

// Access code boxes: every character shown as "*", whatever the
// platform's own password character is.
void setStarEcho(QLineEdit* box);

}  // namespace ui
