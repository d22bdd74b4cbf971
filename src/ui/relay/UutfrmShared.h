#pragma once
// What the three parts of the UUT database editor share (relay types and modes, the channel grid,
// the database file choice): the rules on names and labels.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>

#include "settings/Settings.h"
#include "ui/common/QtText.h"
#include "ui/help/HelpViewer.h"

namespace kov::uutfrm {

inline constexpr int kHelpTopic = kHelpUutDatabase;
inline const QString kSection = settings::section::UutWindow;

inline QString ScaleText(double value) { return QString::asprintf("%.2f", value); }

// A comma would split the database line that carries the text, and the file could no longer be
// read at the next start: names and labels of the database never hold one.
inline const QRegularExpression& NoComma()
{
    static const QRegularExpression pattern(QStringLiteral("[^,]*"));
    return pattern;
}

}  // namespace kov::uutfrm
