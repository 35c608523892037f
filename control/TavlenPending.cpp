// Members whose behaviour is not built yet: they answer E_NOTIMPL, and the
// README's status table lists them. Every member is built at present.
#include "control/Tavlen.h"

namespace orv {

}  // namespace orv
