// kivo-library grant-desk-role CONNINFO ROLE: the rights of the desks'
// database user, and nothing more, applied by the library's owner in one
// transaction. The desk reads the catalogue and the users and changes
// only the circulation: the ledger, the reservations, renewals and
// reminders, the option rows, the loan and reserved flags of a book and
// the loan count of a user. It reads the access codes' hashes and cannot
// write them, and it can connect to the library's database only.
//
// A role can always change its own password, and PostgreSQL offers no
// way to forbid it: the desks therefore do not log in with a password at
// all but with a client certificate (pg_hba.conf "hostssl ... cert"), or
// over the server's own socket by "peer", which the role cannot change
// (docs/administration.md shows the lines).
#include <QRegularExpression>

#include "Commands.h"
#include "Common.h"
#include "engines/postgres/PgSchema.h"

namespace kivolibrary {

namespace pg = engines::postgres;

namespace {

// What the desk may do beyond reading, table by table (a table not named
// here is read only).
struct Right {
    const char* table;
    const char* rights;
};
const Right Writes[] = {
    {"kashibo", "INSERT, UPDATE, DELETE"},
    {"yoyaku", "INSERT, UPDATE, DELETE"},
    {"enchou", "INSERT"},
    {"tokusoku", "INSERT"},
    {"Reg", "INSERT, UPDATE"},
    {"Book", "UPDATE (kashidashiF, yoyakuF)"},
    {"Name", "UPDATE (mihenkyakuSU)"},
    {"WriteMark", "INSERT, UPDATE"},
};

}  // namespace

int grantDeskRole(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 2) {
        err << "usage: kivo-library grant-desk-role CONNINFO ROLE\n";
        return Usage;
    }
    const QString role = args.at(1);
    // The role's name goes into GRANT statements, which take no
    // parameters: only a plain lower-case name is accepted.
    if (!QRegularExpression(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$")).match(role).hasMatch()) {
        err << QStringLiteral("ロール名 %1 は使えません（小文字の英字・数字・_ だけの名前にしてください）。\n").arg(role);
        return Usage;
    }
    const QString quoted = QLatin1Char('"') + role + QLatin1Char('"');
    try {
        auto server = openServer(args.at(0));
        const QStringList missing = pg::schema::missingTables(*server);
        if (!missing.isEmpty()) {
            err << QStringLiteral("このデータベースには図書館の表がそろっていません（%1）。先に kivo-library move で移してください。\n")
                       .arg(missing.join(QStringLiteral(", ")));
            return Failed;
        }
        const store::Rows existing = server->query(
            QStringLiteral("SELECT rolsuper OR rolcreaterole OR rolcreatedb OR rolbypassrls OR rolreplication AS wide"
                           " FROM pg_roles WHERE rolname = :r"),
            {{QStringLiteral("r"), role}});
        if (!existing.isEmpty() && existing.first().integer(0) != 0) {
            err << QStringLiteral("ロール %1 には管理者の権限（SUPERUSER, CREATEROLE, CREATEDB, BYPASSRLS, REPLICATION のどれか）があります。"
                                  "窓口用には権限のないロールを使ってください。\n")
                       .arg(role);
            return Failed;
        }
        QStringList closed;
        pg::Transaction t(*server);
        if (existing.isEmpty()) {
            // No password: the desks log in by certificate or by peer.
            server->execute(QStringLiteral("CREATE ROLE %1 LOGIN").arg(quoted));
            out << QStringLiteral("ロール %1 を作りました（パスワードなし）。\n").arg(role);
        }
        server->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS WriteMark (Session varchar PRIMARY KEY, N bigint NOT NULL,"
                                       " At timestamp(0))"));
        // Whatever the role held before goes; then exactly the desk's rights.
        const QString schemaName =
            QStringLiteral("\"") + server->scalar(QStringLiteral("SELECT current_schema()")).toString() + QStringLiteral("\"");
        server->execute(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %2 FROM %1;"
                                       "REVOKE ALL ON ALL SEQUENCES IN SCHEMA %2 FROM %1;"
                                       "REVOKE CREATE ON SCHEMA %2 FROM PUBLIC;"
                                       "REVOKE ALL ON SCHEMA %2 FROM %1;"
                                       "GRANT USAGE ON SCHEMA %2 TO %1;"
                                       "GRANT SELECT ON ALL TABLES IN SCHEMA %2 TO %1;"
                                       "GRANT USAGE ON ALL SEQUENCES IN SCHEMA %2 TO %1")
                            .arg(quoted, schemaName));
        for (const Right& r : Writes)
            server->execute(QStringLiteral("GRANT %1 ON %2 TO %3").arg(QLatin1String(r.rights), QLatin1String(r.table), quoted));
        // A table a later version of the library adds (made by this user,
        // kivo-library upgrade) can be read by the desks at once; what they
        // may write there, this command gives when run again.
        server->execute(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %2 GRANT SELECT ON TABLES TO %1;"
                                       "ALTER DEFAULT PRIVILEGES IN SCHEMA %2 GRANT USAGE ON SEQUENCES TO %1")
                            .arg(quoted, schemaName));
        // Only the library's database takes the role's connections: every
        // other database is closed to PUBLIC (the owners and superusers
        // keep theirs), and the role's own right is named.
        for (const store::Row& d : server->query(QStringLiteral(
                 "SELECT datname FROM pg_database WHERE datallowconn AND datname <> current_database() ORDER BY datname"))) {
            server->execute(QStringLiteral("SELECT set_config('kivo.database', :d, true)"), {{QStringLiteral("d"), d.text(0)}});
            server->execute(QStringLiteral("DO $$ BEGIN EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC',"
                                           " current_setting('kivo.database')); END $$"));
            closed << d.text(0);
        }
        server->execute(QStringLiteral("DO $$ BEGIN EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC',"
                                       " current_database()); END $$"));
        server->execute(QStringLiteral("SELECT set_config('kivo.role', :r, true)"), {{QStringLiteral("r"), role}});
        server->execute(QStringLiteral("DO $$ BEGIN EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(),"
                                       " current_setting('kivo.role')); END $$"));
        const QString database = server->scalar(QStringLiteral("SELECT current_database()")).toString();
        t.commit();
        out << QStringLiteral("窓口用ロール %1 の権限を設定しました（データベース %2）。\n").arg(role, database);
        out << QStringLiteral("  読むだけ: 目録・利用者・コード表・AccessCode（ハッシュ）\n");
        for (const Right& r : Writes)
            out << QStringLiteral("  %1: SELECT, %2\n").arg(QLatin1String(r.table), QLatin1String(r.rights));
        if (!closed.isEmpty())
            out << QStringLiteral("  PUBLIC の CONNECT を外したデータベース: %1\n").arg(closed.join(QStringLiteral(", ")));
        out << QStringLiteral("パスワードはロール自身が変えられるので、窓口はパスワードではなく証明書で接続させてください。"
                              "pg_hba.conf の例:\n"
                              "  hostssl %1 %2 0.0.0.0/0 cert\n"
                              "  local   %1 %2 peer\n"
                              "（この2行より前に %2 に当てはまる password / scram-sha-256 の行を置かないこと）\n")
                   .arg(database, role);
        return Ok;
    } catch (const core::LibraryError& e) {
        err << QStringLiteral("権限を設定できませんでした（何も変えていません）:\n%1\n").arg(e.message());
    }
    return Failed;
}

}  // namespace kivolibrary
