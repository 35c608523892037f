#pragma once
// The interface definition of the type library OrvantaLib, written from the
// member table: ITavlen (dual), _ITavlenEvents (the source dispinterface) and
// the coclass Tavlen. widl compiles it into the type library of the Windows
// DLL, so there is no second hand-written list of members.
#include <string>

namespace orv {

std::string TavlenIdl();

}  // namespace orv
