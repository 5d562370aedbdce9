// The two web addresses a desk may be given, kept beside the access codes
// in the workstation settings (HM.db3, Regist row 51): S3 the update
// server that バージョンアップ fetches the update program from, S4 a web
// address of the desk guide. Both are empty on a new desk: without an
// update server the version update fails politely, and without a guide
// address the guide installed beside the program opens, with no network.
#pragma once

#include <QString>

namespace store { class Connection; }

namespace DeskAddresses {
// Empty when not set (also when the row does not exist yet).
QString updateServer(store::Connection& hm);
QString guideAddress(store::Connection& hm);
void setUpdateServer(store::Connection& hm, const QString& address);
void setGuideAddress(store::Connection& hm, const QString& address);
// 保存先フォルダ (Regist row 51 S5): where this desk writes what it exports
// for the librarian; empty: the documents folder.
QString exportFolder(store::Connection& hm);
void setExportFolder(store::Connection& hm, const QString& folder);

// The file name of the guide document installed beside the program.
inline QString guideFileName() { return QStringLiteral("kivodesk-guide.pdf"); }
// The guide beside the running program.
QString installedGuideFile();
}  // namespace DeskAddresses
