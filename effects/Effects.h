#pragma once
// Every effect of the control, as free functions over the engine.
#include "effects/ArtisticEffects.h"
#include "effects/AutomaticCorrections.h"
#include "effects/ColourAdjustments.h"
#include "effects/DirectionalBlurs.h"
#include "effects/Distortions.h"
#include "effects/NeighbourhoodFilters.h"
