#include "core/Circulation.h"

#include <QSet>

#include "core/EntryRules.h"
#include "core/Imports.h"
#include "core/IsbnKey.h"
#include "core/Log.h"

namespace core {

namespace {

// WK01.syomei holds 30 characters.
constexpr int WorkTitleLength = 30;

}  // namespace

// ---------------------------------------------------------------- checks

Refusal checkEntry(const BookCheckInput& in) {
    // Books are lent to someone.
    if (!in.hasUser) return Refusal::NoUser;
    // The loan limit of a normal lending.
    if (in.limitApplies && in.loanCount >= in.loanLimit) return Refusal::OverLimit;
    return Refusal::None;
}

BookCheck checkBook(const BookCheckInput& in) {
    BookCheck out;
    auto refuse = [&out](Refusal r) {
        out.verdict = Verdict::Refused;
        out.refusal = r;
        return out;
    };
    if (const Refusal r = checkEntry(in); r != Refusal::None) return refuse(r);

    // A book the catalogue does not know.
    if (!in.book) return refuse(Refusal::UnknownBook);
    const Book& book = *in.book;
    out.bookId = book.bookId;
    out.isbnKey = book.isbn;
    out.title = workTitle(book.title);

    // New books stay in the library for the embargo's days. A book without
    // a registration date is an old one.
    const QDateTime registered = book.registered;
    if (registered.isValid() && double(in.embargoDays) > entry::daysSince(registered, in.today))
        return refuse(Refusal::NewBook);

    out.isbnKey = isbnKey(out.isbnKey, in.isbnKeyLength);

    // Books that cannot go out.
    if (book.barred) return refuse(Refusal::Barred);
    if (book.discarded) return refuse(Refusal::Discarded);
    // A copy a stocktaking did not find is not lent until it is found (a
    // stocktaking's scan or a return clears the mark).
    if (in.lost && in.lost(book.bookId)) return refuse(Refusal::Lost);
    if (book.onLoan) return refuse(Refusal::OnLoan);

    // Each book once in the list.
    if (in.alreadyPicked && in.alreadyPicked(out.bookId)) return refuse(Refusal::AlreadyPicked);

    // A copy on the hold shelf goes to its pupil only; for its pupil the
    // queue has already decided.
    if (in.hold) {
        if (const std::optional<Hold> h = in.hold(out.bookId)) {
            if (h->nameId != in.nameId) {
                out.holder = h->name.isEmpty() ? h->nameId : h->name;
                return refuse(Refusal::HeldForOther);
            }
            out.verdict = Verdict::MayPick;
            return out;
        }
    }

    // Someone else waits first for this title: the librarian decides.
    if (in.firstReserver) {
        const std::optional<QString> first = in.firstReserver(out.bookId, out.isbnKey);
        if (first && *first != in.nameId) {
            out.verdict = Verdict::NeedsNotice;
            return out;
        }
    }
    out.verdict = Verdict::MayPick;
    return out;
}

QString workTitle(const QString& title) {
    QString t = title.left(WorkTitleLength);
    if (!t.isEmpty() && t.back().isHighSurrogate()) t.chop(1);
    return t;
}

// ---------------------------------------------------------------- Circulation

Circulation::Circulation(Library& library, const RunSettings& settings, const Clock& clock)
    : library_(library), settings_(settings), clock_(clock) {}

bool datesSetByHand(const QDate& lending, const QDate& due, const QDate& today, const QDate& deskDue) {
    return lending != today || due != deskDue;
}

BorrowerLookup Circulation::findBorrower(const QString& digits) {
    BorrowerLookup out;
    // What a user scan shows (the borrower, whether he left, his loans and
    // how many are overdue) is read together where a look-up costs a
    // round trip. Every read is keyed by what was scanned, so none waits
    // for another: by an operational number the reads find the user's
    // NAME_ID themselves.
    const QDate today = clock_.today();
    std::function<std::optional<Borrower>()> borrower;
    std::function<bool()> hasLeft;
    std::function<Rows()> loans;
    std::function<int()> overdue;
    const qint64 number = digits.toLongLong();
    if (digits.size() == 5) {
        borrower = [&] { return library_.borrowers().bySeitoNumber(number); };
        hasLeft = [&] { return library_.imports().hasLeftBySeitoNumber(number); };
        loans = [&] { return library_.loans().outstandingBySeitoNumber(number); };
        overdue = [&] { return library_.overdue().overdueCountBySeitoNumber(number, today); };
    } else if (digits.size() == 6) {
        borrower = [&] { return library_.borrowers().byNameId(digits); };
        hasLeft = [&] { return library_.imports().hasLeft(digits); };
        loans = [&] { return library_.loans().outstanding(digits); };
        overdue = [&] { return library_.overdue().overdueCount(digits, today); };
    } else if (digits.size() >= 7 && digits.size() <= 12) {
        // A book's label (seven digits) or a longer book code: no user
        // number has that many digits, and a card's 13 are cut before.
        out.result = BorrowerLookup::BookLabel;
        return out;
    } else {
        return out;
    }
    library_.readAhead([&] {
        borrower();
        hasLeft();
        loans();
        overdue();
    });
    const std::optional<Borrower> found = borrower();
    if (!found) {
        out.result = BorrowerLookup::NoSuchUser;
        return out;
    }
    out.borrower = *found;
    if (hasLeft()) {
        out.result = BorrowerLookup::Left;
        return out;
    }
    out.result = BorrowerLookup::Found;
    out.loans = loans();
    // A count that fails does not stop the lending: the loans are shown
    // without the line.
    try {
        out.overdue = overdue();
    } catch (const std::exception& e) {
        log::write(QStringLiteral("DB"), QStringLiteral("延滞冊数を数えられませんでした: ") + QString::fromLocal8Bit(e.what()));
        out.overdue = 0;
    }
    return out;
}

Rows Circulation::searchNames(const QString& text) { return library_.borrowers().searchNames(text); }

Rows Circulation::outstandingLoans(const QString& nameId) { return library_.loans().outstanding(nameId); }

void Circulation::createWorkList() { library_.workList().create(); }

Rows Circulation::workList() { return library_.workList().rows(); }

void Circulation::emptyWorkList() {
    // An empty list stays as it is: deleting nothing would still write and
    // sync the workstation file at every user scan.
    if (!library_.workList().isEmpty()) library_.workList().clear();
}

bool Circulation::isPicked(qint64 bookId) { return library_.workList().isPicked(bookId); }

void Circulation::pick(qint64 bookId, const QString& title) { library_.workList().pick({bookId, title}); }

std::optional<Book> Circulation::findBook(const QString& number) {
    // A number compares as the integer the system always wrote unquoted;
    // anything else is the syntax error the callers never provoke.
    bool ok = false;
    const qint64 n = number.toLongLong(&ok);
    if (!ok) throw LibraryError(LibraryError::Other, QStringLiteral("near \"%1\": syntax error").arg(number));
    // What the lending check reads (the book, its lost mark, its hold and
    // the title's reservations) together where a look-up costs a round
    // trip: the reservations find the copy's ISBN key themselves.
    library_.readAhead([&] {
        library_.books().find(n);
        library_.stocktaking().isLost(n);
        library_.holdShelf().ofBook(n);
        library_.reservations().waitingFor(n, settings_.isbnKeyLength);
    });
    return library_.books().find(n);
}

BookCheck Circulation::checkBook(BookCheckInput in) {
    in.isbnKeyLength = settings_.isbnKeyLength;
    in.today = clock_.today();
    in.alreadyPicked = [this](qint64 id) { return isPicked(id); };
    in.lost = [this](qint64 id) { return library_.stocktaking().isLost(id); };
    // The key the checks computed is the copy's own by the key length.
    in.firstReserver = [this](qint64 id, const QString& key) -> std::optional<QString> {
        const QStringList waiting = library_.reservations().waitingFor(id, settings_.isbnKeyLength, key);
        if (waiting.isEmpty()) return std::nullopt;
        return waiting.first();
    };
    in.hold = [this](qint64 id) { return library_.holdShelf().ofBook(id); };
    return core::checkBook(in);
}

LendResult Circulation::lend(const QString& userBox, const QDate& lendingDate, const QDate& dueDate, int loanLimit,
                             LendRefusal* refusal) {
    LendRefusal localRefusal;
    LendRefusal& refused = refusal ? *refusal : localRefusal;
    refused = LendRefusal();

    const QList<PickedBook> picked = library_.workList().picked();
    if (picked.isEmpty()) {
        // The borrower first, as the librarian reads the answers.
        if (!core::findBorrower(library_.borrowers(), userBox)) return LendResult::NoUser;
        return LendResult::NoList;
    }

    const int keyLength = settings_.isbnKeyLength;
    try {
        // Fails at once, before anything is written, while another desk
        // holds the library's write lock; from its first read on the desk
        // holds the lock, so what it checks cannot change before it writes.
        const std::unique_ptr<WriteSession> session = library_.beginWrite(Library::WriteStart::Probed);
        // Where a look-up costs a round trip, the session's reads travel
        // together, with its start and the write lock: the borrower (the
        // user box holds his fixed number after a lookup), every picked
        // book and the books he holds.
        library_.readAhead([&] {
            core::findBorrower(library_.borrowers(), userBox);
            for (const PickedBook& p : picked) {
                library_.books().find(p.bookId);
                library_.loans().openLoan(p.bookId);
                library_.holdShelf().ofBook(p.bookId);
            }
            if (loanLimit >= 0) library_.borrowers().held(userBox);
        });
        // The borrower: the user box holds the fixed number after a lookup.
        const std::optional<Borrower> borrower = core::findBorrower(library_.borrowers(), userBox);
        if (!borrower) {
            session->rollback();
            return LendResult::NoUser;
        }

        // What may have changed since the books were picked. A book gone
        // from the catalogue or lent by another desk meanwhile is named and
        // leaves the list; no book is ever out twice.
        QList<Book> books;
        QSet<qint64> keptForHim;  // copies on the hold shelf for this borrower
        for (const PickedBook& p : picked) {
            const std::optional<Book> book = library_.books().find(p.bookId);
            if (!book) {
                refused.books.push_back({LendRefusal::BookGone, p.bookId, p.title});
                continue;
            }
            if (book->onLoan || library_.loans().openLoan(p.bookId)) {
                refused.books.push_back({LendRefusal::OnLoan, p.bookId, p.title});
                continue;
            }
            if (const std::optional<Hold> h = library_.holdShelf().ofBook(p.bookId)) {
                if (h->nameId != borrower->nameId) {
                    refused.books.push_back({LendRefusal::Held, p.bookId, p.title});
                    refused.holders.insert(p.bookId, h->name.isEmpty() ? h->nameId : h->name);
                    continue;
                }
                keptForHim.insert(p.bookId);
            }
            books.push_back(*book);
        }
        // Another desk may have lent to the same borrower meanwhile: the
        // limit counts the books held now. The picks past it leave the list
        // from its end.
        if (refused.books.isEmpty() && loanLimit >= 0) {
            refused.held = library_.borrowers().held(borrower->nameId);
            const int room = qMax(0, loanLimit - refused.held);
            for (int i = room; i < picked.size(); ++i)
                refused.books.push_back({LendRefusal::OverLimit, picked.at(i).bookId, picked.at(i).title});
        }
        if (!refused.books.isEmpty()) {
            // Let the other desks go on before the librarian reads this.
            session->rollback();
            refused.reason = refused.books.first().reason;
            for (const LendRefusal::Book& b : refused.books) library_.workList().unpick(b.bookId);
            return refused.reason == LendRefusal::BookGone ? LendResult::BookGone : LendResult::Failed;
        }

        for (const Book& book : books) {
            const QString key = isbnKey(book.isbn, keyLength);
            library_.loans().lend({book.bookId, borrower->nameId, borrower->seitoNo, lendingDate, dueDate, key});
            // The borrower's own reservations of the title are fulfilled by
            // the loan; the flags of the copy and its title follow the
            // reservations that remain.
            // A copy kept for this borrower leaves the hold shelf with the
            // reservation it was kept for.
            if (keptForHim.contains(book.bookId)) library_.holdShelf().remove(book.bookId);
            library_.reservations().removeOwn(book.bookId, key, borrower->nameId);
            library_.reservations().refreshFlags(book.bookId, book.isbn, keyLength);
        }
        session->commit();
    } catch (const LibraryError&) {
        // The session has rolled back on leaving the block; the librarian
        // simply commits again.
        refused = LendRefusal();
        return LendResult::Failed;
    }
    return LendResult::Lent;
}

RenewalOutcome Circulation::renew(const RenewalRequest& request) {
    RenewalOutcome out;
    const int keyLength = settings_.isbnKeyLength;
    // A loan that changed between the look-up and the write (another desk
    // renewed it, took it back, or someone reserved the title) is judged
    // once more on what is there now.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The loan, its book, the title's reservations, the library's
        // limit and the borrower whose group may set the rule, together
        // where a look-up costs a round trip.
        library_.readAhead([&] {
            library_.renewals().openLoan(request.bookId);
            library_.books().find(request.bookId);
            library_.reservations().waitingFor(request.bookId, keyLength);
            library_.renewals().limit();
            if (request.termsFor) library_.borrowers().ofOpenLoan(request.bookId);
        });
        const std::optional<RenewalLoan> seen = library_.renewals().openLoan(request.bookId);
        if (!seen) {
            out.result = attempt == 0 ? RenewalOutcome::NotOnLoan : RenewalOutcome::NoLongerOnLoan;
            out.loan.reset();
            return out;
        }
        out.loan = seen;
        if (request.beforeWrite && attempt == 0) request.beforeWrite();
        const RenewalLoan& loan = *seen;
        const std::optional<Book> book = library_.books().find(request.bookId);
        const QString key = book ? isbnKey(book->isbn, keyLength) : QString();
        RenewalFacts facts;
        facts.onLoan = true;
        facts.borrower = loan.nameId;
        // The reservations of the copy and of its title, by the rule of the
        // reserved flags and the lending checks.
        facts.reservers = library_.reservations().waitingFor(request.bookId, keyLength, key);
        facts.renewals = loan.renewals;
        facts.limit = library_.renewals().limit();
        // A late loan: said when renewed, refused where the library says so.
        facts.daysOverdue = loan.dueDate.isValid() ? int(loan.dueDate.daysTo(request.today)) : 0;
        facts.overdueAllowed = request.overdueAllowed;
        out.daysOverdue = qMax(0, facts.daysOverdue);
        // The rule of the borrower's group, when he has one.
        int loanPeriod = request.loanPeriod;
        if (request.termsFor) {
            if (const std::optional<RenewalTerms> terms = request.termsFor(library_.borrowers().ofOpenLoan(request.bookId))) {
                loanPeriod = terms->loanPeriod;
                facts.limit = terms->limit;
            }
        }
        out.result = judgeRenewal(facts);
        // A refusal writes nothing and takes no lock; the tab shows the
        // book and the borrower, read together.
        if (out.result != RenewalOutcome::Renewed) {
            library_.readAhead([&] {
                library_.books().find(request.bookId);
                readDetails(book, loan.nameId, false);
            });
            return out;
        }
        const QDate due = request.calendar ? renewedDueDate(request.today, loanPeriod, request.fixedDueDate, loan.dueDate,
                                                            *request.calendar)
                                           : renewedDueDate(request.today, loanPeriod, request.fixedDueDate, loan.dueDate);
        try {
            // What was judged still holds under the write lock: the loan
            // as read, nobody else waiting for the copy or its title.
            const std::unique_ptr<WriteSession> session = library_.beginWrite(Library::WriteStart::Probed);
            if (!library_.renewals().stillAsRead(loan) ||
                !library_.reservations().stillKey(request.bookId, key, keyLength) ||
                !library_.reservations().stillNoneWaitingBut(request.bookId, key, loan.nameId))
                continue;
            library_.renewals().record(loan, due, request.today);
            // What the tab shows next travels with the commit: the book,
            // the borrower and his loans with the new due date.
            session->commitAndReadAhead([&] {
                library_.books().find(request.bookId);
                readDetails(book, loan.nameId, false);
                library_.loans().outstanding(loan.nameId);
            });
        } catch (const LibraryError& e) {
            if (e.kind() == LibraryError::Changed) continue;
            log::write(QStringLiteral("DB"), QStringLiteral("延長 %1: %2").arg(request.bookId).arg(e.message()));
            out.result = RenewalOutcome::Failed;
            return out;
        }
        out.previousDueDate = loan.dueDate;
        RenewalLoan renewed = loan;
        renewed.dueDate = due;
        renewed.renewals += 1;
        out.loan = renewed;
        return out;
    }
    // Changed twice over: the librarian scans again.
    out.result = RenewalOutcome::Failed;
    return out;
}

TakeBack Circulation::takeBack(qint64 bookId, bool cancel, const std::function<void()>& beforeWrite) {
    TakeBack out;
    // A loan that changed between the look-up and the write (another desk
    // renewed it or took it back) is looked up once more: the librarian
    // sees what was taken back.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The loan with the book the tab shows, and the lost mark a book
        // not on loan is looked at for, together where a look-up costs a
        // round trip.
        library_.readAhead([&] {
            library_.loans().openLoan(bookId);
            library_.books().find(bookId);
            library_.stocktaking().isLost(bookId);
        });
        const std::optional<Loan> seen = library_.loans().openLoan(bookId);
        if (!seen) {
            // Another desk took it back since this desk saw it.
            if (attempt > 0) {
                out.result = TakeBack::NoLongerOnLoan;
                return out;
            }
            out.result = TakeBack::NotOnLoan;
            // A copy a stocktaking marked lost is in the librarian's hand: found.
            if (library_.stocktaking().isLost(bookId)) {
                library_.stocktaking().clearLost(bookId);
                out.foundLost = true;
            }
            return out;
        }
        if (attempt == 0) out.loanSeen = seen;
        const std::optional<Book> book = library_.books().find(bookId);
        if (beforeWrite && attempt == 0) beforeWrite();

        // The writes: one session that acts only while the loan seen above
        // is still open, as seen, under the write lock.
        try {
            const std::unique_ptr<WriteSession> session = library_.beginWrite();
            if (!library_.loans().stillOpen(*seen)) continue;
            if (cancel)
                library_.loans().cancelLoan(bookId, seen->nameId);
            else
                library_.loans().closeLoan(bookId, seen->nameId, clock_.today());
            // What the tab shows next travels with the commit: after a
            // return the borrower's loans and the title's reservations too.
            session->commitAndReadAhead([&] { readDetails(book, seen->nameId, !cancel); });
        } catch (const LibraryError& e) {
            if (e.kind() == LibraryError::Changed) continue;
            out.result = TakeBack::Failed;
            return out;
        }
        out.loan = *seen;
        out.nameId = seen->nameId;
        out.details = detailsOf(book, seen->nameId);
        out.result = TakeBack::Done;
        return out;
    }
    // Changed twice over: the librarian scans again.
    out.result = TakeBack::Failed;
    return out;
}

LoanCheck Circulation::checkLoan(qint64 bookId) {
    LoanCheck out;
    // The loan, the book and the borrower, each read by the book's number,
    // together where a look-up costs a round trip.
    library_.readAhead([&] {
        library_.loans().openLoan(bookId);
        library_.books().find(bookId);
        library_.borrowers().ofOpenLoan(bookId);
    });
    const std::optional<Loan> loan = library_.loans().openLoan(bookId);
    if (!loan) {
        const std::optional<Book> book = library_.books().find(bookId);
        if (!book) {
            out.result = LoanCheck::NotRegistered;
        } else {
            out.result = LoanCheck::NotOnLoan;
            out.title = book->title;
        }
        return out;
    }
    const std::optional<Book> book = library_.books().find(bookId);
    const std::optional<Borrower> who = library_.borrowers().ofOpenLoan(bookId);
    out.result = LoanCheck::OnLoan;
    out.title = book ? book->title : QString();
    out.name = who ? who->name : QString();
    out.seitoNo = loan->seitoNo;
    return out;
}

ReturnDetails Circulation::returnDetails(qint64 bookId, const QString& nameId) {
    return detailsOf(library_.books().find(bookId), nameId);
}

namespace {

// A book's storage location code; none when the book has no code.
std::optional<qint64> storageCodeOf(const std::optional<Book>& book) {
    if (!book) return std::nullopt;
    bool isCode = false;
    const qint64 code = book->storageCode.toLongLong(&isCode);
    if (!isCode) return std::nullopt;
    return code;
}

}  // namespace

void Circulation::readDetails(const std::optional<Book>& book, const QString& nameId, bool loansAndWaiting) {
    if (const std::optional<qint64> code = storageCodeOf(book)) library_.books().storageName(*code);
    core::findBorrower(library_.borrowers(), nameId);
    if (!loansAndWaiting) return;
    library_.loans().outstanding(nameId);
    if (book) library_.reservations().waiting(book->bookId, isbnKey(book->isbn, settings_.isbnKeyLength));
}

ReturnDetails Circulation::detailsOf(std::optional<Book> book, const QString& nameId) {
    ReturnDetails out;
    out.book = std::move(book);
    if (out.book) {
        out.isbnKey = isbnKey(out.book->isbn, settings_.isbnKeyLength);
        // A book without a storage location has no code to look up.
        if (const std::optional<qint64> code = storageCodeOf(out.book))
            out.storage = library_.books().storageName(*code).value_or(QString());
    }
    out.borrower = core::findBorrower(library_.borrowers(), nameId);
    if (out.borrower) out.userNumber = userNumber(settings_.userScheme, out.borrower->seitoNo, out.borrower->nameId);
    return out;
}

bool Circulation::anyoneWaiting(qint64 bookId, const QString& isbnKey) {
    return !library_.reservations().waiting(bookId, isbnKey).isEmpty();
}

void Circulation::readSharedOptions(WorkValues& work) {
    if (const std::optional<SharedOptions> shared = library_.options().shared()) {
        work.embargoDays = shared->embargoDays;
        work.fixedDueFlag = shared->fixedDueFlag;
        work.fixedDueDate = shared->fixedDueDate;
    }
    if (!work.fixedDueDate.isValid()) work.fixedDueDate = clock_.today();
}

DeskOptions Circulation::readDeskOptions() { return library_.options().desk(); }

void Circulation::readLendingRules(WorkValues& work) {
    const LoanRules desk{work.loanPeriod, work.loanLimit};
    work.rules = DeskRules(library_.lendingRules().read(), desk, library_.renewals().limit());
}

void Circulation::readLoanRules(WorkValues& work) {
    if (const std::optional<LoanRules> rules = library_.settingsRecord().loanRules()) {
        work.loanPeriod = rules->loanPeriod;
        work.loanLimit = rules->loanLimit;
    }
}

void Circulation::storeOptions(const WorkValues& work, const QDate& dueDate, const DeskOptions& desk) {
    // The fixed due date lives in the library, for every desk; the window
    // options are this desk's own.
    {
        const std::unique_ptr<WriteSession> session = library_.beginWrite();
        library_.options().storeFixedDue(work.fixedDueFlag, dueDate);
        session->commit();
    }
    library_.options().storeDesk(desk);
}

}  // namespace core
