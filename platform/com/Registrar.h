#pragma once
// Our registrar: runs a registry script (the text format of the usual COM
// registrar) against a registry store, to register a server or to remove
// what it registered.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {GUID} = s 'Name'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// A key is a bare word or a quoted 'string' ('' stands for one quote), with an
// optional default value `= s 'text'` or `= d 'number'`, then an optional
// block of named values (`val Name = s '...'`) and subkeys. NoRemove keeps a
// key when unregistering (its own named values and subkeys are still
// removed); ForceRemove deletes the whole key before registering it and when
// unregistering; Delete removes a key when registering. Other keys are
// removed when unregistering unless subkeys remain in them. %NAME% is
// replaced by the variable NAME, %% by %. The only root is HKCR
// (HKEY_CLASSES_ROOT).
#include <map>
#include <string>

#include "platform/com/Registry.h"

namespace orv::reg {

using Variables = std::map<std::string, std::string>;

// Registers (or, with registering false, unregisters) the script. A script
// that does not parse, or a variable it names that is not given, changes
// nothing and fails; a registration that fails half-way is taken back.
// error, when given, receives why it failed.
bool RunRegistryScript(const std::string& script, const Variables& variables, bool registering, RegistryStore& store,
                       std::string* error = nullptr);

}  // namespace orv::reg
