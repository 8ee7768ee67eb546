// The library's entry points: the map plot control. The engine's request
// sink is made only by the control.
#include "map_plot_ctrl.h"

#include <com/module.h>

namespace {
const com::ClassEntry kClasses[] = {com::ClassEntry::Of<fenric_map::MapPlotCtrl>(CLSID_MapPlotCtrl)};
}  // namespace

extern const char kRegistrationScript[];
ZN_COMPONENT_MODULE(kClasses, kRegistrationScript)
