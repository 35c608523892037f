#pragma once
// Type information of ITavlen and _ITavlenEvents, read from the member table.
#include "control/MemberTable.h"
#include "platform/com/TypeInfo.h"

namespace orv {

// New objects with one reference each (null when memory runs out).
ITypeInfo* CreateTavlenTypeInfo();
ITypeInfo* CreateTavlenEventsTypeInfo();

}  // namespace orv
