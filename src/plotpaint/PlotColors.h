#pragma once
// Colours of the plots: one per phase (voltage and current of a phase alike), the residual
// quantity apart from the three phases.

#include <QColor>

#include "plot/PlotScale.h"

namespace kov::plotpaint {

QColor PhaseColor(plot::PhaseClass phase);

}  // namespace kov::plotpaint
