#pragma once
// Tool-bar pictures drawn at run time, so the program carries no image files.

#include <QIcon>
#include <QString>

namespace kov {

enum class ToolPicture {
    NewTest, OpenTest, SaveTest, PreviousState, NextState, GoToState, InsertState, AppendState,
    DeleteState, MoveState, CopyState, FrontPanel, DownloadRun, RunLoaded, DownloadFile, Abort,
    TestStatus, TestResults, Comtrade,
};

QIcon ToolIcon(ToolPicture picture);

}  // namespace kov
