#pragma once
// The decisions of the start-up that need no screen: the program folder and
// title, the local files, the data module and the build comparison.
#include <QString>

namespace qv {

inline constexpr const char* kAppTitle = "Quorvel物业收据打印软件客户端";

// The folder of the program file, without a trailing separator.
QString ProgramFolderOf(const QString& programFile);
// gAppTitle + the version text: "Quorvel物业收据打印软件客户端22.2".
QString ApplicationTitle();

// The text of the first missing local database, or empty when all three are there.
QString LocalFilesProblem(const QString& programDir);

// The data module with its local data, then the component texts when their
// file lies beside the program; false with the text to show
// ("系统启动失败！详细信息：" + the reason).
bool StartDataModule(QString* message);

enum class BuildComparison { Equal, ServerNewer, ClientNewer };
BuildComparison CompareBuilds(int serverBuild, int clientBuild);
QString ClientNewerText();

// The address text + ":" + the chosen server's port (sent as "loginclt").
QString LoginClientText();

}  // namespace qv
