/*
 * Registers the fixed set of commands, each built by its own command() function, and finally the
 * completion command. A new command needs its header included above and a line in
 * registerBuiltInCommands(); without that call it is not registered here.
 */
#include "CommandLine.h"

#include "cli/CreateCommand.h"
#include "cli/EditCommand.h"
#include "cli/FilterCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/IdPhotoCommand.h"
#include "cli/OcrCommand.h"
#include "cli/PdfCommand.h"
#include "cli/ScanCommand.h"
#include "cli/TemplatesCommand.h"

namespace CommandLine {

// Each job adds its registration here.
void registerBuiltInCommands() {
    registerCommand(CreateCommand::command());
    registerCommand(FilterCommand::command());
    registerCommand(TemplatesCommand::command());
    registerCommand(IdPhotoCommand::command());
    registerCommand(PdfCommand::command());
    registerCommand(EditCommand::command());
    registerCommand(OcrCommand::command());
    registerCommand(ScanCommand::command());
    registerCommand(HistoryCommand::command());
    registerCommand(completionCommand());
}

} // namespace CommandLine
