#pragma once
// The Help button of a dialog: opens the program's help at the dialog's topic number.

class QWidget;

namespace kov {

void ShowHelpTopic(QWidget* parent, int topic);

}  // namespace kov
