/*
 * Turns a checked import into one library write and then into the report text. The Library
 * overload only supplies the write session; the Imports overload decides whether there is anything
 * to write, runs the write through `whole`, and for a new-year roster goes on to the leavers. A
 * refusal or a LibraryError during the write comes back as failure text with `written` false,
 * which importReport prints in place of the counts.
 */
#include "core/Imports.h"

#include "core/Library.h"

namespace core {

ImportResult importChecked(Library& library, import::Kind kind, const import::Check& checked, import::Mode mode,
                           const QDate& today, const std::function<void()>& adjustReservations,
                           const std::function<void(int, int)>& progress) {
    // If the body throws, commit is not reached and the session is destroyed uncommitted as the
    // exception passes on to the catch in the other overload.
    auto whole = [&](const std::function<void()>& body) {
        const std::unique_ptr<WriteSession> session = library.beginWrite();
        body();
        session->commit();
    };
    return importChecked(library.imports(), whole, kind, checked, mode, today, adjustReservations, progress);
}

ImportResult importChecked(Imports& imports, const std::function<void(const std::function<void()>&)>& whole,
                           import::Kind kind, const import::Check& checked, import::Mode mode, const QDate& today,
                           const std::function<void()>& adjustReservations,
                           const std::function<void(int, int)>& progress) {
    ImportResult out;
    // NewYear with Books counts as an ordinary write: no one is marked as left and the
    // reservations are not adjusted.
    const bool newYear = mode == import::Mode::NewYear && kind == import::Kind::Users;
    if (checked.accepted.isEmpty() && !newYear) {
        out.failure = QStringLiteral("取り込める行がありません。");
        return out;
    }
    if (newYear && checked.accepted.isEmpty()) {
        // An empty roster would mark every pupil as left.
        out.failure = QStringLiteral("名簿に取り込める行がないので、新年度の処理はしません。");
        return out;
    }
    // Refused rows count as present too: with 300 pupils read and 2 refused, all 300 keys are
    // here, so those 2 are not marked as left.
    QSet<QString> inRoster;
    for (const import::Row& r : checked.accepted) inRoster.insert(r.key);
    for (const QString& k : checked.keysRead) inRoster.insert(k);
    try {
        whole([&] { out.counts = imports.write(kind, checked.accepted, newYear, inRoster, today, progress); });
    } catch (const LibraryError& e) {
        out.failure = QStringLiteral("取り込みできませんでした。何も書き込んでいません。\n") + e.message();
        return out;
    }
    out.written = true;
    for (const import::Row& r : checked.accepted) out.keys << r.key;
    // This must follow the write, because the leavers are known only once it has marked them. An
    // empty adjustReservations is skipped.
    if (newYear) {
        out.holding = imports.leaversHolding();
        if (adjustReservations) adjustReservations();
    }
    return out;
}

QString importReport(const import::Check& checked, const ImportResult& result) {
    QString t;
    t += QStringLiteral("読んだ行: %1　取り込めない行: %2\n").arg(checked.rowsRead).arg(checked.rowsRefused);
    // The two strings go into one arg call, so a "%1" inside a reason is not taken for a
    // placeholder.
    for (const import::Problem& p : checked.problems)
        t += QStringLiteral("%1 行目: %2%3\n").arg(p.line).arg(p.error ? QString() : QStringLiteral("（注意）"), p.reason);
    if (!result.written) {
        t += result.failure + QLatin1Char('\n');
        return t;
    }
    t += QStringLiteral("追加: %1　更新: %2\n").arg(result.counts.added).arg(result.counts.updated);
    if (!result.counts.newCodes.isEmpty()) t += QStringLiteral("新しいコード: %1\n").arg(result.counts.newCodes.join(QStringLiteral("、")));
    if (result.counts.left || result.counts.returned)
        t += QStringLiteral("卒業・転出にした利用者: %1　戻った利用者: %2\n").arg(result.counts.left).arg(result.counts.returned);
    if (!result.holding.isEmpty()) {
        t += QStringLiteral("本を返していない卒業・転出者: %1 人\n").arg(result.holding.size());
        for (const Leaver& l : result.holding) {
            t += QStringLiteral("  %1 %2 %3 %4\n").arg(l.className, l.seitoNo, l.nameId, l.name);
            // The book number is padded with zeros to 7 digits: 123 prints as 0000123.
            for (const HeldBook& b : l.books)
                t += QStringLiteral("    %1 %2 （返却予定日 %3）\n")
                         .arg(QString::asprintf("%.7lld", static_cast<long long>(b.bookId)), b.title,
                              b.due.toString(QStringLiteral("yyyy/MM/dd")));
        }
    }
    return t;
}

}  // namespace core
