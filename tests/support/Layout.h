// Finds controls whose text does not fit: a label or button narrower or
// lower than its text, or a control reaching outside its parent.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

// Returns one line of text for each misfit, and an empty list when everything fits. Sizes come
// from the current geometry, so the layout must have run before the call. The root itself need not
// be shown, since visibility is asked relative to it.
inline QStringList clippedControls(QWidget* root) {
    QStringList out;
    const auto all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root) || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QString name = w->objectName();
        QWidget* p = w->parentWidget();
        // Geometry is in the parent's coordinates. A control reported here skips the text check,
        // so it gives one line at most.
        if (p && !p->rect().contains(w->geometry())) {
            out << name + QStringLiteral(" outside its parent");
            continue;
        }
        QSize need;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty()) continue;
            // A wrapped label can only be too low: its height is asked for at its present width.
            need = l->wordWrap() ? QSize(1, l->heightForWidth(l->width())) : l->sizeHint();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            const QFontMetrics fm(b->font());
            // A 40 pixel text beside a 16 pixel icon needs 40+6+16+4 = 66 pixels.
            int width = fm.horizontalAdvance(text) + 6;
            if (!b->icon().isNull()) width += b->iconSize().width() + 4;
            need = QSize(width, fm.height() + 4);
        } else {
            continue;
        }
        if (need.width() > w->width() || need.height() > w->height())
            out << QStringLiteral("%1 needs %2x%3, has %4x%5")
                       .arg(name)
                       .arg(need.width())
                       .arg(need.height())
                       .arg(w->width())
                       .arg(w->height());
    }
    return out;
}
