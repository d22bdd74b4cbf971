// Commands whose dialogs are built separately. Their menu entries and tool buttons exist and stay
// disabled until the dialog is wired in here (and the action enabled in BuildActions).

#include <QAction>

#include "ui/TStateFRM.h"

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
    Ready(*this, act_.Print);
}

void TStateFRM::RelayConfiguration1Click()
{
    Ready(*this, act_.RelayConfiguration);
}

void TStateFRM::UutDatabase1Click()
{
    Ready(*this, act_.UutDatabase);
}

void TStateFRM::FrontPanel1Click()
{
    Ready(*this, act_.FrontPanel);
}

void TStateFRM::ComtradeClick()
{
    Ready(*this, act_.Comtrade);
}

}  // namespace kov
