// The commands of kivo-library that move and check the library as a
// whole: each takes its arguments (after the command's name), writes what
// it did to out and its failures to err, and returns the exit code.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace kivolibrary {

// Exit codes shared by the commands.
enum Exit { Ok = 0, Failed = 1, Usage = 2, Breaks = 3 };

int move(const QStringList& args, QTextStream& out, QTextStream& err);
int refreshCatalogue(const QStringList& args, QTextStream& out, QTextStream& err);
int check(const QStringList& args, QTextStream& out, QTextStream& err);
int grantDeskRole(const QStringList& args, QTextStream& out, QTextStream& err);
int importBooks(const QStringList& args, QTextStream& out, QTextStream& err);
int importUsers(const QStringList& args, QTextStream& out, QTextStream& err);
int upgrade(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace kivolibrary
