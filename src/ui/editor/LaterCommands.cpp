// Commands whose dialogs are built separately. Their menu entries and tool buttons exist and stay
// disabled until the dialog is wired in here (and the action enabled in BuildActions).

#include <QAction>
#include <QTableWidget>
#include <filesystem>

#include "ui/frontpanel/TFPanelFRM.h"
#include "ui/relay/TConfigFRM.h"
#include "ui/editor/TStateFRM.h"
#include "ui/relay/TUutfrm.h"
#include "ui/print/TPSlctFRM.h"
#include "ui/comtrade/TComtradeFRM.h"
#include "ui/fault/TFaultFRM.h"
#include "ui/run/RunCommands.h"
#include "model/RTA_Test.h"

namespace kov {

// Save As RTP, Save As Old RTA, Test Options, Communications and About are in RunCommands.cpp.

namespace {

// Every command starts by committing the pending edit; a refused edit stops it.
bool Ready(TStateFRM& form, QAction* action)
{
    if (!action->isEnabled())
        return false;
    form.CommitPendingEdit();
    return form.EditValid();
}

}  // namespace

void TStateFRM::Print1Click()
{
    if (Ready(*this, act_.Print) && document_.Test())
        ShowPrintSelection(*document_.Test(), this);
}

void TStateFRM::RelayConfiguration1Click()
{
    if (!Ready(*this, act_.RelayConfiguration) || !document_.Test())
        return;
    RelayConfiguration configuration;
    if (!EditTestConfiguration(this, *document_.Test(), configuration))
        return;
    RTA_Test edited(*document_.Test());
    edited.SetDescription("");
    edited.ApplyConfiguration(configuration);
    document_.ReplaceContents(edited, tr("Relay Configuration"), true);
}

void TStateFRM::UutDatabase1Click()
{
    if (Ready(*this, act_.UutDatabase))
        ShowUutDatabaseEditor(this);
}

void TStateFRM::FrontPanel1Click()
{
    if (!Ready(*this, act_.FrontPanel) || !document_.Test())
        return;
    // The panel drives the KTU through the communication window of the run commands.
    RunCommands* commands = RunCommands::Of(*this);
    if (commands && commands->Comm())
        ShowFrontPanel(this, *commands->Comm(), *document_.Test());
}

void TStateFRM::ComtradeClick()
{
    if (testLockedByRun_ || !Ready(*this, act_.Comtrade) || !document_.Test() || !CurrentState())
        return;
    // The channel of the focused row of a channel grid, else the test's first channel in use.
    int startChannel = document_.Test()->FirstUsedChannel();
    QWidget* focus = focusWidget();
    if (focus == ui_.ChValStrGrid && ui_.ChValStrGrid->currentRow() >= 0)
        startChannel = ui_.ChValStrGrid->currentRow() + 1;
    for (const StandardPanel& panel : ui_.Panels)
        if (focus == panel.StdAnalogGrid && panel.StdAnalogGrid->currentRow() >= 0) {
            const QTableWidgetItem* label = panel.StdAnalogGrid->item(panel.StdAnalogGrid->currentRow(), 0);
            if (label && FindChannelByLabel(label->text()) >= 1)
                startChannel = FindChannelByLabel(label->text());
        }
    const std::string recordFolder = std::filesystem::path(document_.Test()->FileName()).parent_path().string();
    // The dialog works on a copy of the test; its OK becomes one command on the state it was
    // opened for.
    const int number = CurrentStateNumber();
    RTA_Test edited(*document_.Test());
    QList<int> channels;
    ShowComtradeDialog(this, edited, number, startChannel, recordFolder,
                       [&channels](int channel, const QString&, const QString&, const QString&) {
                           channels << channel;
                       });
    if (!channels.isEmpty() && document_.Test())
        document_.ReplaceContents(edited, channels.size() == 1
                                              ? tr("COMTRADE Channel %1 of State %2").arg(channels.first()).arg(number)
                                              : tr("COMTRADE Channels of State %1").arg(number));
    ShowPlots();
}

void TStateFRM::FaultClick()
{
    if (testLockedByRun_ || !Ready(*this, act_.Fault) || !document_.Test() || !CurrentState())
        return;
    // The dialog works on a copy of the test; its OK becomes one command on the state it was opened for.
    const int number = CurrentStateNumber();
    RTA_Test edited;
    if (ShowFaultDialog(this, *document_.Test(), number, edited) && document_.Test())
        document_.ReplaceContents(edited, tr("Fault on State %1").arg(number));
    ShowPlots();
}

}  // namespace kov
