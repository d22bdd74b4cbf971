#pragma once
// What the editor's two views share: the texts of a state's cells and toggles as both views show
// them, which cells may be typed into, and the look of their grids.

#include <QString>
#include <QStringList>

#include "ui/editor/RedrawGuard.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;

namespace kov {

class RTA_Test;
class RTA_State;

enum class GridKind { Analog, Input, NextState };

QString CellText(const QTableWidget* grid, int row, int column);
// Writes the cell only when its text differs, so that an unchanged cell is not disturbed.
void SetCell(QTableWidget* grid, int row, int column, const QString& text);

// The cells of channel `channel` of a state: empty for a channel without a label; "COMTRADE" and
// the record's file name for a playback.
QString MagnitudeCellText(const RTA_Test& test, const RTA_State& state, int channel);
QString PhaseCellText(const RTA_Test& test, const RTA_State& state, int channel);
QString RampCellText(const RTA_Test& test, const RTA_State& state, int channel);
// "O" or "C"; an output without a label shows open.
QString OutputToggleText(const RTA_Test& test, const RTA_State& state, int output);
void ShowToggle(QLineEdit* toggle, const QString& text);
// The channel (1..12) whose label is `label`, or -1.
int ChannelOfLabel(const RTA_Test* test, const QString& label);

// A row whose label is empty cannot be edited; in an analog row that plays a COMTRADE record only
// the magnitude cell can (typing there turns the channel back into a phasor); input rows take
// typing in the delay only (the other cells change through their keys).
void UpdateRowEditing(QTableWidget* grid, int row, GridKind kind);

// The grids, edits and toggles of the state editor as they look (their keys are the editor's).
QTableWidget* MakeStateGrid(const QString& name, int rows, const QStringList& headers);
QLineEdit* MakeSmallEdit(const QString& name, int width, bool readOnly = false);
QLineEdit* MakeToggle(const QString& name, int output);
QLabel* MakeCaption(const QString& text, QWidget* buddy = nullptr);

}  // namespace kov
