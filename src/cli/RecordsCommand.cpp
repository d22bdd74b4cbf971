// kov8130-cli records list|show|export: the test records kept of every run.

#include <QCoreApplication>

#include <memory>
#include <string_view>

#include "cli/CliSupport.h"
#include "cli/Commands.h"

namespace kov::cli {

int RecordsCommand(const std::vector<std::string>& arguments)
{
    static constexpr std::string_view kSynopsis = "kov8130-cli records list|show|export [--db FILE|postgresql://...] ...";
    if (arguments.empty())
        return Usage(kSynopsis, "list, show or export expected");
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // The database drivers are plug-ins, found through the application object; it ends with the command.
    static int argc = 1;
    static char name[] = "kov8130-cli";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance())
        application = std::make_unique<QCoreApplication>(argc, argv);
    if (arguments[0] == "list")
        return RecordsListCommand(rest);
    if (arguments[0] == "show")
        return RecordsShowCommand(rest);
    if (arguments[0] == "export")
        return RecordsExportCommand(rest);
    return Usage(kSynopsis, "unknown records command " + arguments[0]);
}

}  // namespace kov::cli
