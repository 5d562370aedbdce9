// The one error the library's engines report to core: the kinds the desk
// tells apart, and the engine's own text (shown under the desk's Japanese
// line, never instead of it).
#pragma once

#include <QString>
#include <stdexcept>

namespace core {

class LibraryError : public std::runtime_error {
public:
    enum Kind {
        Busy,     // another desk held what the write needs past the busy timeout
        Refused,  // the database refused the statement (a constraint, a full disk, a read-only file)
        Other,    // anything else: the file or the server went away, a broken file
        // What the write session was to act on had changed before it
        // wrote (another desk came first): nothing was written.
        Changed,
    };
    LibraryError(Kind kind, const QString& message, int code = 0, const QString& statement = QString())
        : std::runtime_error(message.toStdString()), kind_(kind), message_(message), code_(code),
          statement_(statement) {}

    Kind kind() const { return kind_; }
    bool isBusy() const { return kind_ == Busy; }
    QString message() const { return message_; }      // the engine's own text
    int code() const { return code_; }               // the engine's own code (the file's extended result code, the server's SQLSTATE)
    QString statement() const { return statement_; }  // the failing statement, when known

private:
    Kind kind_;
    QString message_;
    int code_;
    QString statement_;
};

}  // namespace core
