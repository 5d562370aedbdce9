/*
 * Answers line requests on a local socket with what the desk shows at that moment. The constructor
 * opens the server and wraps the desk's sound handler, so that two counters run from then on. Each
 * connected socket hands its input to answer(), which passes a request for the whole picture to
 * state() and a request for one control's position to where(). Both of these only read the live
 * widgets and the counters, and the reply goes back on the same socket as one line.
 */
#include "app/StateProbe.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QListWidget>
#include <QLocalSocket>
#include <QMessageBox>
#include <cstdio>

#include "app/Desk.h"
#include "circulation/U_Fgyoumu1.h"
#include "circulation/U_kakunin.h"
#include "stocktaking/U_Tenken.h"
#include "ui/DateBox.h"
#include "ui/MessageStrip.h"
#include "ui/Modal.h"

StateProbe::StateProbe(Desk& desk, const QString& path) : desk_(desk), server_(new QLocalServer(this)) {
    // Only this user may ask; a file already at the path is left alone
    // (the probe then does not start).
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen does not end the constructor: the sounds are still counted, but no
    // connection ever arrives to ask for them.
    if (!server_->listen(path)) std::fprintf(stderr, "--probe: %s\n", qPrintable(server_->errorString()));
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One signal can stand for several pending connections, so the queue is emptied each time.
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] { answer(s); });
            // The server owns its sockets until it is destroyed itself; without this, each closed
            // connection would stay in memory until then.
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    // The handler already in place is copied before it is replaced, so that the new one can pass
    // every sound on to it.
    auto previous = desk_.sounds.heard;
    desk_.sounds.heard = [this, previous](ui::Sounds::Kind kind) {
        // Any kind other than Refused counts as done, including one added later.
        if (kind == ui::Sounds::Refused) ++refusalSounds_;
        else ++doneSounds_;
        if (previous) previous(kind);
    };
}

void StateProbe::answer(QLocalSocket* socket) {
    // One arrival may bring several requests or part of one. Each complete line gets its own
    // reply, in order, and an unfinished line stays in the socket's buffer until its newline
    // comes.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        QByteArray reply;
        if (line == QLatin1String("state"))
            reply = state();
        else if (line.startsWith(QLatin1String("where ")))
            reply = where(line.mid(6));
        // An unknown request still gets an empty line, so the asker can count one reply per
        // request. "where" without a name ends up here too, since trimming removes the space that
        // the prefix needs.
        socket->write(reply + '\n');
        socket->flush();
    }
}

namespace {

// Only the two kinds of message window have a text here; any other widget, or null, gives an empty
// string.
QString textOf(const QWidget* w) {
    if (const auto* box = qobject_cast<const QMessageBox*>(w)) return box->text();
    if (const auto* k = qobject_cast<const Tkakunin*>(w)) return k->Label1->text();
    return QString();
}

// A missing box and an empty one give the same empty string.
QString boxText(const QWidget* in, const char* name) {
    const auto* box = in ? in->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
    return box ? box->text() : QString();
}

}  // namespace

// Builds one JSON object. Parts that do not apply are left out rather than sent empty, so a
// missing key means that the window or strip is not showing. The compact form escapes line breaks
// inside texts, which keeps the reply to a single line.
QByteArray StateProbe::state() const {
    QJsonObject o;
    QJsonArray windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        windows.append(QJsonObject{{QStringLiteral("class"), QLatin1String(w->metaObject()->className())},
                                   {QStringLiteral("name"), w->objectName()},
                                   {QStringLiteral("title"), w->windowTitle()},
                                   {QStringLiteral("text"), textOf(w)}});
    }
    o[QStringLiteral("windows")] = windows;
    // A notice or a question is shown without blocking the desk (ui::Modal):
    // the input path knows it is on top.
    QWidget* top = ui::windowOnTop();
    if (QWidget* m = top; m && m->isVisible()) {
        o[QStringLiteral("modal")] = QJsonObject{{QStringLiteral("class"), QLatin1String(m->metaObject()->className())},
                                                 {QStringLiteral("name"), m->objectName()},
                                                 {QStringLiteral("text"), textOf(m)}};
    }
    if (QWidget* f = QApplication::focusWidget()) o[QStringLiteral("focus")] = f->objectName();
    if (QWidget* a = QApplication::activeWindow()) o[QStringLiteral("active")] = a->objectName();
    o[QStringLiteral("scanIdle")] = desk_.scans.idle();
    o[QStringLiteral("scansWaiting")] = desk_.scans.waiting();
    o[QStringLiteral("refusalSounds")] = refusalSounds_;
    o[QStringLiteral("doneSounds")] = doneSounds_;
    if (TFgyoumu1* c = desk_.fgyoumu1.get(); c && c->isVisible()) {
        o[QStringLiteral("tab")] = c->currentTab();
        QJsonObject boxes;
        for (const char* name : {"Edit3", "Edit4", "Edit6", "Edit5", "Edit20"}) boxes[QLatin1String(name)] = boxText(c, name);
        o[QStringLiteral("boxes")] = boxes;
        if (c->Strip->showing()) {
            o[QStringLiteral("strip")] = c->Strip->text();
            o[QStringLiteral("stripRefusal")] = c->Strip->refusing();
        }
        // The header's dates as the commit reads them.
        const QString format = QStringLiteral("yyyy-MM-dd");
        // Fixed year-month-day order with leading zeros: 5 April 2025 reads 2025-04-05.
        o[QStringLiteral("dates")] = QJsonObject{{QStringLiteral("lending"), c->DateEdit1->date().toString(format)},
                                                 {QStringLiteral("due"), c->DateEdit2->date().toString(format)}};
    }
    // The stocktaking window: its scan box, what the last scan was, the
    // figures it shows and the list of the scans set aside, newest first.
    if (TTenken* t = desk_.tenken.get(); t && t->isVisible()) {
        QJsonArray aside;
        for (int i = 0; i < t->ListAside->count(); ++i) aside.append(t->ListAside->item(i)->text());
        // The figures are parsed back from the labels, so a label that is blank or holds no plain
        // number reads as 0.
        o[QStringLiteral("stocktaking")] = QJsonObject{{QStringLiteral("open"), t->current().has_value()},
                                                       {QStringLiteral("box"), t->Edit1->text()},
                                                       {QStringLiteral("book"), t->LabelBook->text()},
                                                       {QStringLiteral("message"), t->LabelMessage->text()},
                                                       {QStringLiteral("target"), t->LabelTarget->text().toInt()},
                                                       {QStringLiteral("checked"), t->LabelChecked->text().toInt()},
                                                       {QStringLiteral("onLoan"), t->LabelOnLoan->text().toInt()},
                                                       {QStringLiteral("missing"), t->LabelMissing->text().toInt()},
                                                       {QStringLiteral("outside"), t->LabelOutside->text().toInt()},
                                                       {QStringLiteral("aside"), aside}};
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Gives the centre of the first visible match in screen coordinates, as "x y". A control 145 by 40
// whose corner is at 200,300 gives "272 319".
QByteArray StateProbe::where(const QString& name) const {
    // The control on the window on top first, then on any window shown.
    QList<QWidget*> tops;
    // This window may come up again in the list below; that does no harm, as the search stops at
    // the first match.
    if (QWidget* m = ui::windowOnTop()) tops << m;
    tops += QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (!top->isVisible()) continue;
        QList<QWidget*> found = top->findChildren<QWidget*>(name);
        // findChildren leaves out the window itself, so it is added by hand, ahead of any child of
        // the same name.
        if (top->objectName() == name) found.prepend(top);
        for (QWidget* w : found) {
            // A control on a hidden page is passed over, and the search goes on to others of that
            // name.
            if (!w->isVisible()) continue;
            const QPoint c = w->mapToGlobal(w->rect().center());
            return QByteArray::number(c.x()) + ' ' + QByteArray::number(c.y());
        }
    }
    return QByteArray();
}
