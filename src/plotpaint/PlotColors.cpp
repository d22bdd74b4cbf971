/*
 * Maps each phase class to the one colour its plots use on screen and in print. Other falls
 * through to the shared purple after the switch.
 */
#include "plotpaint/PlotColors.h"

namespace kov::plotpaint {

QColor PhaseColor(plot::PhaseClass phase)
{
    switch (phase) {
    case plot::PhaseClass::A: return QColor(0xd0, 0x10, 0x10);         // red
    case plot::PhaseClass::B: return QColor(0xc0, 0x8a, 0x00);         // dark yellow
    case plot::PhaseClass::C: return QColor(0x10, 0x50, 0xd0);         // blue
    case plot::PhaseClass::Residual: return QColor(0x00, 0x8a, 0x30);  // green
    case plot::PhaseClass::Other: break;
    }
    // Reached by Other and by any value the switch does not list.
    return QColor(0x80, 0x30, 0xa0);  // purple
}

}  // namespace kov::plotpaint
