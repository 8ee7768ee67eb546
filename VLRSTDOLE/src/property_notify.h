// Telling the property-notify sinks advised on an object about a property.
#pragma once

#include <com/connection_point.h>
#include <ole/property_notify.h>

namespace vlr_stdole {

// Asks each sink in advise order whether property `dispid` may change; false
// at the first that refuses (S_FALSE). No connection point, or a failed
// enumeration, counts as agreement.
bool RequestEdit(IConnectionPointContainer& container, DISPID dispid);
// Tells each sink that property `dispid` changed.
void NotifyChanged(IConnectionPointContainer& container, DISPID dispid);

}  // namespace vlr_stdole
